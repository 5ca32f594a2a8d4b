"""The program's hold on the terminal: a terminal of another size, terminals
with fewer colours or without UTF-8, and ends by signal or hang-up, after
which the terminal must be as usable as before."""

import fcntl
import os
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.dont_write_bytecode = True

from harness import (MAIN_MENU, NO_SERIAL_PORT, Session, binary_path, run_tests,
                     screen_differences, start_at_main_menu)


class Sizes(unittest.TestCase):
    def test_small_terminal_shows_a_notice_until_resized(self):
        s = start_at_main_menu(self)
        before = s.settle()
        s.resize(60, 20)
        lines = s.wait_for("Vergroot het venster tot 80x25")
        self.assertTrue(lines[0].startswith("Vergroot het venster tot 80x25"), s.dump())
        self.assertTrue(all(l.strip() == "" for l in lines[1:]), s.dump())
        s.resize(80, 25)
        s.wait_for(MAIN_MENU)
        self.assertEqual(screen_differences(before, s.settle()), "")
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_keys_work_while_the_notice_shows(self):
        s = start_at_main_menu(self)
        s.resize(40, 10)
        s.wait_for("Vergroot")
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_large_terminal_centres_the_screen(self):
        s = start_at_main_menu(self, width=100, height=31)
        lines = s.wait_for(MAIN_MENU)
        # 10 columns and 3 rows to spare on each side
        self.assertEqual(lines[3][10:90].rstrip(), "\u2554" + "\u2550" * 77 + "\u2557")
        self.assertEqual(lines[4][13:26], "Tessorim B.V.")
        self.assertEqual(lines[4][39:58], "KM3712 - Keuze Menu")
        self.assertEqual(lines[23][30:40], "Maak keuze")
        for row in (0, 1, 2, 28, 29, 30):
            self.assertEqual(lines[row].strip(), "", s.dump())
        self.assertTrue(all(l[:10].strip() == "" and l[90:].strip() == "" for l in lines))
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)


class Terminals(unittest.TestCase):
    def test_eight_colours_use_bold_for_intensity(self):
        s = start_at_main_menu(self, term="xterm")
        cells = s.settle()
        title = cells[1][29]  # the K of the title, light green
        self.assertEqual((title.char, title.fg, title.bold), ("K", 2, True))
        key = cells[6][26]  # the F of F1, red
        self.assertEqual((key.char, key.fg, key.bold), ("F", 1, False))
        self.assertEqual((cells[6][29].char, cells[6][29].fg), ("=", 2))
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_no_colours_at_all(self):
        s = start_at_main_menu(self, term="vt100")
        lines = s.wait_for(MAIN_MENU)
        cells = s.settle()
        self.assertEqual(lines[1][29:48], "KM3712 - Keuze Menu")
        title, company = cells[1][29], cells[1][3]
        self.assertEqual((title.fg, title.bold), (None, True))
        self.assertEqual((company.char, company.fg, company.bold), ("T", None, False))
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_without_utf8_the_frame_uses_line_drawing(self):
        s = start_at_main_menu(self, lang="C")
        lines = ["".join(c.char for c in row) for row in s.settle()]
        self.assertEqual(lines[0][0], "\u250c")
        self.assertEqual(lines[0][1:78], "\u2500" * 77)
        self.assertEqual(lines[0][78], "\u2510")
        self.assertEqual(lines[2][0], "\u251c")
        self.assertEqual(lines[23][0], "\u2514")
        self.assertEqual(lines[1][29:48], "KM3712 - Keuze Menu")
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)


class Ends(unittest.TestCase):
    def assert_usable(self, s):
        self.assertEqual(s.missing_modes(), [], s.dump())
        self.assertTrue(s.cursor()[2], "the cursor stays hidden")

    def test_signals_end_the_program_and_give_the_terminal_back(self):
        for sig, code, first_line in ((signal.SIGTERM, 143, "$"), (signal.SIGHUP, 129, "$"),
                                      (signal.SIGINT, 255, "^C")):
            with self.subTest(signal=sig.name), Session() as s:
                s.wait_for(MAIN_MENU)
                os.kill(s.program_pid(), sig)
                self.assertEqual(s.wait_exit(), code)
                lines = s.wait_for("$")
                self.assertEqual(lines[0].rstrip(), first_line, s.dump())
                self.assert_usable(s)

    def test_keys_typed_after_ctrl_c_are_not_read(self):
        s = start_at_main_menu(self)
        s.send("C-c", "F1", "x")
        self.assertEqual(s.wait_exit(), 255)
        self.assert_usable(s)

    def test_input_at_its_end_ends_the_program(self):
        """Input that is not the terminal: /dev/null, or a pipe that closes."""
        for source in ("devnull", "pipe"):
            with self.subTest(source=source):
                master, slave = os.openpty()
                fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
                stdin = subprocess.DEVNULL if source == "devnull" else subprocess.PIPE
                with tempfile.TemporaryDirectory() as workdir:
                    p = subprocess.Popen([binary_path(), "--serial=" + NO_SERIAL_PORT],
                                         stdin=stdin, stdout=slave, stderr=slave, cwd=workdir,
                                         env=env, start_new_session=True)
                    os.close(slave)
                    try:
                        if p.stdin:
                            time.sleep(0.3)
                            p.stdin.close()
                        self.assertEqual(p.wait(timeout=5), 129)
                    finally:
                        if p.poll() is None:
                            p.kill()
                            p.wait()
                        os.close(master)

    def test_a_closed_terminal_ends_the_program(self):
        start_at_main_menu(self).close_terminal()


if __name__ == "__main__":
    run_tests("terminal_host_e2e")
