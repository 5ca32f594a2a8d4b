"""km3712-tool as a program: its help and version, closed standard
descriptors, and the libraries it links."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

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

    def test_every_help_fits_an_80_column_terminal(self):
        # The commands as the tool lists them, so a new one is held to it too.
        commands = self.run_tool("--complete").stdout.decode().split()
        for command in [""] + [c for c in commands if not c.startswith("-")]:
            text = self.run_tool(*filter(None, [command, "--help"])).stdout.decode()
            with self.subTest(command=command):
                self.assertEqual([line for line in text.splitlines() if len(line) > 80], [])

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

    def test_help_and_version_into_a_full_device(self):
        with open("/dev/full", "wb") as full:
            for args in (["--help"], ["--version"], ["hex", "--help"], ["decode", "-h"]):
                with self.subTest(args=args):
                    result = self.run_tool(*args, stdout=full)
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stderr,
                                     b"standaarduitvoer: kan niet worden geschreven: schijf vol\n")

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


def mount_tmpfs(test, options):
    """A small file system of its own, gone when the test ends."""
    folder = tempfile.mkdtemp(prefix="km3712-fs-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", folder]).returncode != 0:
        os.rmdir(folder)
        test.skipTest("cannot mount a tmpfs")
    test.addCleanup(os.rmdir, folder)
    test.addCleanup(subprocess.run, ["umount", folder])
    return folder


class SystemErrorsInDutch(ToolCase):
    """The common reasons the system gives, each in the program's own words,
    one line per failure."""

    def test_reasons(self):
        os.mkdir(self.path("map"))
        cases = [
            (["show", "weg.km3"], "weg.km3: bestaat niet"),
            (["show", "map"], "map: is een map"),
            (["import", "map", "-o", "x.km3"], "map: is een map"),
        ]
        if os.geteuid() == 0:
            full = mount_tmpfs(self, "size=4k")
            read_only = mount_tmpfs(self, "ro,size=4k")
            cases += [
                (["hex", "four_bands.km3", "-o", full + "/x.hex"],
                 full + "/x.hex: kan niet worden geschreven: schijf vol"),
                (["hex", "four_bands.km3", "-o", read_only + "/x.hex"],
                 read_only + "/x.hex: kan niet worden geschreven: map " + read_only +
                 " staat op een alleen-lezen bestandssysteem"),
            ]
        for args, expected in cases:
            with self.subTest(args=args):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode(), expected + "\n")

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root and setpriv")
    def test_no_permission(self):
        os.chmod(self.path("four_bands.km3"), 0o600)
        result = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                 tool_path(), "show", self.path("four_bands.km3")],
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode(), self.path("four_bands.km3") + ": geen toegang\n")

    def test_pipe_closed_early_is_said_once(self):
        # Where SIGPIPE is ignored the write fails with EPIPE: one message.
        # The image is more than a pipe holds, so the write meets the close.
        tool = subprocess.Popen([tool_path(), "hex", "four_bands.km3", "-o", "-"], cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
        tool.stdout.read(1)
        tool.stdout.close()
        with tool.stderr:
            error = tool.stderr.read().decode()
        self.assertEqual(tool.wait(timeout=60), 2)
        self.assertEqual(error.count("standaarduitvoer"), 1, error)
        self.assertIn("standaarduitvoer: kan niet worden geschreven: de lezer aan de "
                      "andere kant is gestopt (pijp gesloten)\n", error)


if __name__ == "__main__":
    run_tests("tool_help_e2e")
