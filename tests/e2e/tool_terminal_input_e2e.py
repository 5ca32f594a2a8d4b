"""Standard input that is a terminal: a list or an image is not typed, so
every command that reads one from - refuses a terminal at once; import,
whose CSV can be typed, says how the input ends."""

import os
import pty
import select
import subprocess
import time

from harness import run_tests, tool_path
from tool_case import ToolCase


class TerminalInput(ToolCase):
    def start(self, *args):
        """The tool with a new terminal as standard input; the terminal's
        master side."""
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        process = subprocess.Popen([tool_path(), *args], cwd=self.dir, stdin=slave,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(slave)
        self.addCleanup(process.kill)
        return process, master

    def test_binary_input_from_a_terminal_is_refused(self):
        self.run_tool("hex", "four_bands.km3", "-o", "four_bands.hex")
        cases = [
            (["show", "-"], "een lijst"),
            (["check", "-"], "een lijst"),
            (["hex", "-", "-o", "uit.hex"], "een lijst"),
            (["export", "-", "-o", "uit.csv"], "een lijst"),
            (["decode", "-"], "een EPROM-beeld"),
            (["sum", "-"], "een EPROM-beeld"),
            (["verify", "four_bands.km3", "-"], "een EPROM-beeld"),
            (["diff", "four_bands.km3", "-"], "een lijst of EPROM-beeld"),
            (["diff", "-", "four_bands.hex"], "een lijst of EPROM-beeld"),
        ]
        for args, what in cases:
            with self.subTest(args=args):
                process, _ = self.start(*args)
                # At once: a wait for typed bytes would never end by itself.
                out, err = process.communicate(timeout=10)
                self.assertEqual((process.returncode, out), (2, b""))
                self.assertIn("standaardinvoer: is een terminal; %s komt uit een bestand of "
                              "een pijp (< BESTAND)" % what, err.decode())
        self.assertFalse(os.path.exists(self.path("uit.hex")))

    def test_import_from_a_terminal_says_it_reads_until_ctrl_d(self):
        process, master = self.start("import", "-", "-o", "getypt.km3")
        notice = b""
        deadline = time.monotonic() + 10
        while b"\n" not in notice and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stderr], [], [], 0.2)
            if ready:
                notice += os.read(process.stderr.fileno(), 200)
        self.assertEqual(notice, b"standaardinvoer: leest CSV van de terminal tot Ctrl+D\n")
        os.write(master, b"kanaal,zenden,ontvangen\n0,150.0,150.0\n")
        os.write(master, b"\x04")  # Ctrl+D at the start of a line: the end
        out, err = process.communicate(timeout=10)
        self.assertEqual((process.returncode, err), (0, b""), err)
        self.assertEqual(len(self.read("getypt.km3")), 1536)

    def test_a_pipe_or_a_file_is_read_as_before(self):
        with open(self.path("four_bands.km3"), "rb") as f:
            shown = subprocess.run([tool_path(), "show", "-"], cwd=self.dir, stdin=f,
                                   capture_output=True, timeout=60)
        self.assertEqual(shown.returncode, 1, shown.stderr)
        self.assertIn(b"150.0000", shown.stdout)
        imported = self.run_tool("import", "-", "-o", "pijp.km3",
                                 input=b"kanaal,zenden,ontvangen\n0,150.0,150.0\n")
        self.assertEqual((imported.returncode, imported.stderr), (0, b""))


if __name__ == "__main__":
    run_tests("tool_terminal_input_e2e")
