"""km3712-tool as a program: its help and version, closed standard
descriptors, and the libraries it links."""

import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True

from harness import fixture_path, run_tests, tool_path
from tool_case import ToolCase


class Interface(ToolCase):
    def test_help_and_version(self):
        result = self.run_tool("--help")
        self.assertEqual(result.returncode, 0)
        for name in ("hex", "show", "check", "sum"):
            self.assertIn(("\n  %s " % name).encode(), result.stdout)
            own = self.run_tool(name, "--help")
            self.assertEqual(own.returncode, 0)
            self.assertTrue(own.stdout.startswith(b"Gebruik: km3712-tool " + name.encode()))
            self.assertEqual(self.run_tool(name, "-h").stdout, own.stdout)
        version = self.run_tool("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^km3712-tool \d+\.\d+\.\d+\n$")

    def test_closed_standard_descriptors(self):
        # A closed standard output is a write error; a closed standard error
        # costs the messages, not the file.
        result = subprocess.run([tool_path(), "hex", "four_bands.km3", "-o", "-"], cwd=self.dir,
                                stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1), timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"standaarduitvoer: kan niet worden geschreven", result.stderr)
        result = subprocess.run([tool_path(), "hex", "four_bands.km3", "-o", "x.hex"],
                                cwd=self.dir, preexec_fn=lambda: os.close(2), timeout=60)
        self.assertEqual(result.returncode, 1)
        with open(fixture_path("four_bands.hex"), "rb") as f:
            self.assertTrue(self.read("x.hex") == f.read())

    def test_links_neither_curses_nor_cups(self):
        if shutil.which("readelf") is None:
            self.skipTest("readelf is not installed")
        # Neither loaded (no library of theirs needed) nor linked in (none of
        # their entry points among its symbols). A static PIE needs none at all.
        dynamic = subprocess.run(["readelf", "-W", "--dynamic", tool_path()], capture_output=True,
                                 text=True, check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]", dynamic)
        for library in ("ncurses", "tinfo", "cups"):
            self.assertFalse([name for name in needed if library in name], needed)
        symbols = subprocess.run(["readelf", "-W", "--syms", tool_path()], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn(" main\n", symbols)
        for entry in ("endwin", "waddnstr", "cupsCreateJob", "cupsGetNamedDest"):
            self.assertNotRegex(symbols, r"\s%s(@|\n)" % entry)


if __name__ == "__main__":
    run_tests("tool_help_e2e")
