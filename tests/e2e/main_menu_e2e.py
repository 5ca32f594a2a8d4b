"""The main menu as the terminal shows it, the keys it ignores, and the two
ways out: F7 and Ctrl+C."""

import datetime
import sys
import unittest

sys.dont_write_bytecode = True

from harness import Session, run_tests, screen_differences

GREEN, RED, LIGHT_GREEN = 2, 4, 10

MENU = [
    ("F1", " = Nieuwe lijst invoeren"),
    ("F2", " = Wijzigen bestaande lijst"),
    ("F3", " = Laden van frequenties"),
    ("F4", " = Save frequenties"),
    ("F5", " = Programmeer info aanmaken"),
    ("F6", " = Printen van kanalen"),
    ("F7", " = Einde - naar DOS"),
]


def date_texts():
    """Today's date as the title bar shows it (and yesterday's, in case the
    test runs across midnight)."""
    days = [datetime.date.today(), datetime.date.today() - datetime.timedelta(days=1)]
    return {"%2d/%2d/%4d" % (d.day, d.month, d.year) for d in days}


class MainMenuScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session()
        cls.session.start()
        cls.session.wait_for("Maak keuze uit")
        cls.lines = cls.session.lines()
        cls.cells = cls.session.settle()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def run_of(self, column, row, text, colour):
        """Asserts `text` at (column, row), 1-based, in one text colour on
        black (a blank shows no foreground, so only its background counts)."""
        self.assertEqual(self.lines[row - 1][column - 1:column - 1 + len(text)], text,
                         "row %d:\n%s" % (row, self.session.dump()))
        for i in range(len(text)):
            cell = self.cells[row - 1][column - 1 + i]
            fg = colour if cell.char == " " else cell.cga_fg
            self.assertEqual((fg, cell.cga_bg), (colour, 0),
                             "colour of %r at column %d, row %d" % (cell.char, column + i, row))

    def test_title_bar(self):
        self.run_of(4, 2, "Tessorim B.V.", GREEN)
        self.run_of(30, 2, "KM3712 - Keuze Menu", LIGHT_GREEN)
        self.assertIn(self.lines[1][67:77], date_texts())
        self.run_of(68, 2, self.lines[1][67:77], GREEN)

    def test_frame(self):
        self.run_of(1, 1, "\u2554" + "\u2550" * 77 + "\u2557", GREEN)
        self.run_of(1, 3, "\u2560" + "\u2550" * 77 + "\u2563", GREEN)
        self.run_of(1, 24, "\u255a" + "\u2550" * 77 + "\u255d", GREEN)
        for row in list(range(2, 3)) + list(range(4, 24)):
            self.run_of(1, row, "\u2551", GREEN)
            self.run_of(79, row, "\u2551", GREEN)

    def test_menu_lines(self):
        for i, (key, description) in enumerate(MENU):
            row = 7 + 2 * i
            self.run_of(27, row, key, RED)
            self.run_of(29, row, description, GREEN)
            # nothing else on the row between the borders
            self.assertEqual(self.lines[row - 1][1:26].strip(), "")
            self.assertEqual(self.lines[row - 1][28 + len(description):78].strip(), "")

    def test_legend(self):
        self.run_of(21, 21, "Maak keuze uit ", GREEN)
        self.run_of(36, 21, "F1 ", RED)
        self.run_of(39, 21, "t/m ", GREEN)
        self.run_of(43, 21, "F7   ", RED)

    def test_blank_rows_and_hidden_cursor(self):
        for row in (4, 5, 6, 8, 10, 12, 14, 16, 18, 20, 22, 23):
            self.assertEqual(self.lines[row - 1][1:78].strip(), "", "row %d" % row)
        self.assertEqual(self.lines[24].strip(), "")
        self.assertFalse(self.session.cursor()[2], "the cursor shows while the menu waits")


class MainMenuKeys(unittest.TestCase):
    def setUp(self):
        self.session = Session()
        self.session.start()
        self.session.wait_for("Maak keuze uit")
        self.before = self.session.settle()

    def tearDown(self):
        self.session.close()

    def assert_usable_terminal(self):
        modes = self.session.terminal_modes()
        for mode in ("echo", "icanon", "isig", "icrnl", "opost"):
            self.assertIn(mode, modes)

    def test_other_keys_only_redraw(self):
        for keys in (["x"], ["7"], ["Enter"], ["Escape"], ["F8"], ["F10"],
                     ["Up"], ["Down"], ["Left"], ["Right"], ["Home"], ["End"], ["BSpace"]):
            with self.subTest(keys=keys):
                self.session.send(*keys)
                changed = screen_differences(self.before, self.session.settle())
                self.assertEqual(changed, "", "after %s:\n%s" % (keys, self.session.dump()))
        self.session.send("F7")
        self.assertEqual(self.session.wait_exit(), 0)

    def test_f7_ends_the_program(self):
        self.session.send("F7")
        self.assertEqual(self.session.wait_exit(), 0)
        lines = self.session.wait_for("$")
        self.assertEqual(lines[0].rstrip(), "Einde programma")
        self.assertEqual(lines[1].rstrip(), "$")
        self.assertTrue(all(l.strip() == "" for l in lines[2:]), self.session.dump())
        self.assert_usable_terminal()
        # colours are back to the terminal's own
        self.session.shell("echo plain-text", lambda ls: any(l.startswith("plain-text") for l in ls))
        row = next(r for r in self.session.cells()
                   if "".join(c.char for c in r).startswith("plain-text"))
        self.assertTrue(all(c.fg is None and c.bg is None and not c.bold for c in row[:10]))

    def test_ctrl_c_ends_with_255(self):
        self.session.send("C-c")
        self.assertEqual(self.session.wait_exit(), 255)
        lines = self.session.wait_for("$")
        self.assertEqual(lines[0].rstrip(), "^C")
        self.assertEqual(lines[1].rstrip(), "$")
        self.assert_usable_terminal()


if __name__ == "__main__":
    run_tests("main_menu_e2e")
