"""Every way the program ends gives the terminal back as it found it: echo,
canonical input, the cursor shown and the normal screen, not the alternate
one. Each end is followed by commands typed into the shell that takes over
the pane, and their output read back. A hang-up or SIGTERM with typed work
not yet saved leaves the list in HERSTEL1.km3, which F3 lists and loads."""

import os
import shutil
import signal
import sys
import tempfile
import unittest
from fractions import Fraction

sys.dont_write_bytecode = True

from harness import ENTRY_TITLE, real6_value, run_tests, start_at_main_menu


def send_keys(*keys):
    return lambda s: s.send(*keys)


def send_signal(sig):
    return lambda s: os.kill(s.program_pid(), sig)


def refuse_an_entry(s):
    # 145 MHz fits no band, so the band help screen needs a saved screen.
    s.send("F1")
    s.wait_for(ENTRY_TITLE)
    s.type("145")
    s.send("Enter")


class TerminalRestored(unittest.TestCase):
    def assert_normal_terminal(self, s):
        self.assertEqual(s.missing_modes(extra=("onlcr",)), [], s.dump())
        # The command shows as it is typed, and its output follows.
        lines = s.shell("echo o''k", lambda ls: any(l.rstrip() == "ok" for l in ls))
        self.assertTrue(any(l.startswith("$ echo o''k") for l in lines), s.dump())
        self.assertTrue(s.cursor()[2], "the cursor stays hidden\n" + s.dump())
        self.assertFalse(s.alternate_screen(), "the alternate screen stays\n" + s.dump())

    def test_every_end_gives_the_terminal_back(self):
        ends = (
            ("F7", (), send_keys("F7"), 0, "Einde programma"),
            ("Ctrl+C", (), send_keys("C-c"), 255, "^C"),
            ("SIGTERM", (), send_signal(signal.SIGTERM), 143, None),
            ("SIGHUP", (), send_signal(signal.SIGHUP), 129, None),
            ("no memory for a saved screen", ("--screen-memory=4099",), refuse_an_entry, 1,
             "Display pagina niet beschikbaar."),
        )
        for name, args, end, code, shown in ends:
            with self.subTest(end=name):
                s = start_at_main_menu(self, args=args)
                # Else the checks below would prove nothing.
                self.assertTrue(s.alternate_screen())
                self.assertFalse(s.cursor()[2])
                end(s)
                self.assertEqual(s.wait_exit(), code, s.dump())
                lines = s.wait_for("$")
                if shown is not None:
                    self.assertEqual(lines[0].rstrip(), shown, s.dump())
                self.assert_normal_terminal(s)

    def type_unsaved_work(self, s):
        s.send("F1")
        s.wait_for(ENTRY_TITLE)
        s.type("146.5")
        s.send("Enter")
        s.wait_for(lambda ls: ls[6][36:44] == "146.5000")

    def assert_recovered(self, s):
        data = s.read_file("HERSTEL1.km3")
        self.assertEqual(len(data), 1536)
        self.assertEqual(real6_value(data[0:6]), Fraction(293, 2))
        self.assertEqual(data[6:], bytes(1530))
        return os.path.join(s.workdir, "HERSTEL1.km3")

    def test_unsaved_work_survives_a_signal_and_f3_loads_it(self):
        keep = tempfile.mkdtemp(prefix="km3712-e2e-kept-")
        self.addCleanup(shutil.rmtree, keep, True)
        for sig, code in ((signal.SIGHUP, 129), (signal.SIGTERM, 143)):
            with self.subTest(signal=sig.name):
                s = start_at_main_menu(self)
                self.type_unsaved_work(s)  # still in the entry screen
                os.kill(s.program_pid(), sig)
                self.assertEqual(s.wait_exit(), code)
                s.wait_for("Lijst bewaard in HERSTEL1.km3.")
                self.assert_normal_terminal(s)
                shutil.copy(self.assert_recovered(s), keep)

        # The next start lists the file, and loads it by that name.
        s = start_at_main_menu(self, files=[os.path.join(keep, "HERSTEL1.km3")])
        s.send("F3")
        lines = s.wait_for("Voer filenaam in: ")
        self.assertEqual(lines[4][10:18], "HERSTEL1", s.dump())
        s.type("HERSTEL1")
        s.send("Enter")
        lines = s.wait_for("Momenteel geladen HERSTEL1.km3")
        self.assertEqual(lines[5][16:56], "  0" + " " * 8 + "146.5000" + " " * 13 + "  0.0000",
                         s.dump())

    def test_a_closed_terminal_keeps_unsaved_work(self):
        s = start_at_main_menu(self)
        self.type_unsaved_work(s)
        s.close_terminal()
        self.assert_recovered(s)


if __name__ == "__main__":
    run_tests("terminal_restore_e2e")
