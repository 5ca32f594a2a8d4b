"""F6 with --printer naming a plain file: the printout is appended to it byte
for byte, and a file that cannot be opened is a printer that is not ready, as
is the program's own terminal."""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

from harness import Session, binary_path, run_tests
from printout import expected_printout, load_list, print_list, write_list_file

NOT_READY = "Printer is niet gereed - Druk een toets "


class PrintToFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="km3712-print-")
        self.list_file = write_list_file(self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def session(self, destination):
        s = Session(args=["--printer=" + destination], files=[self.list_file])
        s.start()
        self.addCleanup(s.close)
        s.wait_for("Maak keuze uit")
        return s

    def test_printouts_are_appended(self):
        path = os.path.join(self.dir, "lijst.prn")
        s = self.session(path)
        load_list(s)
        date_text = print_list(s)
        s.wait_for("Maak keuze uit")
        expected = expected_printout(date_text)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), expected)

        print_list(s)
        s.wait_for("Maak keuze uit")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), expected + expected)
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_file_that_cannot_be_opened(self):
        path = os.path.join(self.dir, "geen", "lijst.prn")
        s = self.session(path)
        print_list(s)
        lines = s.wait_for(NOT_READY)
        self.assertEqual(lines[12][8:48], NOT_READY)
        s.send("x")
        s.wait_for("Maak keuze uit")
        self.assertFalse(os.path.exists(os.path.dirname(path)))
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_the_programs_own_terminal_is_no_printer(self):
        # As --serial refuses it: the printout would land on the screen.
        s = self.session("/dev/tty")
        print_list(s)
        lines = s.wait_for(NOT_READY)
        self.assertEqual(lines[12][8:48], NOT_READY)
        self.assertIn("/dev/tty: is de terminal van dit programma", lines[13])
        s.send("x")
        s.wait_for("Maak keuze uit")
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_a_program_replaced_while_it_runs_still_prints(self):
        # As a package upgrade does: the running file is gone from its folder,
        # the print program beside it is still there.
        alone = tempfile.mkdtemp(dir=self.dir)
        os.chmod(alone, 0o755)
        for name in ("km3712", "km3712-print"):
            shutil.copy(os.path.join(os.path.dirname(binary_path()), name), alone)
        path = os.path.join(self.dir, "lijst.pdf")
        s = Session(args=["--printer=" + path, "--print-format=pdf"], files=[self.list_file],
                    binary=os.path.join(alone, "km3712"))
        s.start()
        self.addCleanup(s.close)
        s.wait_for("Maak keuze uit")
        os.remove(os.path.join(alone, "km3712"))
        print_list(s)
        s.wait_for("Maak keuze uit")
        with open(path, "rb") as f:
            self.assertTrue(f.read().startswith(b"%PDF-"))
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    run_tests("print_file_e2e")
