"""List files in a real terminal: a typed list saved with F4 and loaded
back with F3, the file on disk byte for byte; a list of two pages; a
damaged file refused, with the key that ends its message left for the menu;
names in UTF-8 on disk and folders found whatever their case."""

import os
import sys
import unittest
from fractions import Fraction

sys.dont_write_bytecode = True

from harness import (ENTRY_TITLE, MAIN_MENU, fixture_path, list_values, load_list, run_tests,
                     save_list, start_at_main_menu)

LIGHT_GREEN, LIGHT_RED, YELLOW = 10, 12, 14


def channel_line(number, tx, rx):
    """A line of the loaded list from column 17: number, transmit, receive."""
    return "%3d" % number + " " * 8 + tx + " " * 13 + rx


class ListFiles(unittest.TestCase):
    def start(self, files=()):
        self.session = start_at_main_menu(self, files=files)
        return self.session

    def assert_colour(self, column, row, length, colour):
        cells = self.session.settle()
        for x in range(column, column + length):
            cell = cells[row - 1][x - 1]
            if cell.char != " ":
                self.assertEqual(cell.cga_fg, colour, "column %d, row %d" % (x, row))

    def test_typed_list_saved_and_loaded_again(self):
        s = self.start()
        s.send("F1")
        s.wait_for(ENTRY_TITLE)
        s.type("150.0125")  # eight places leave the field by themselves
        s.type("=")
        s.type("150")
        s.send("Enter")
        s.type("160")
        s.send("Enter")
        s.wait_for(lambda ls: ls[7][56:64] == "160.0000")  # channel 1, receive
        s.send("End")
        s.wait_for(MAIN_MENU)
        save_list(s, "test")

        s.send("F3")
        lines = s.wait_for("Voer filenaam in: ")
        self.assertEqual(lines[1][29:55], "Overzicht van KM3712 files")
        self.assertEqual(lines[4][10:26], "TEST            ", s.dump())
        s.type("test")
        s.send("Enter")
        lines = s.wait_for("Momenteel geladen test.km3")
        self.assertEqual(lines[5][16:56], channel_line(0, "150.0125", "150.0125"), s.dump())
        self.assertEqual(lines[6][16:56], channel_line(1, "150.0000", "160.0000"))
        self.assertEqual(lines[7][1:78].strip(), "")
        self.assertEqual(lines[22][33:47], "Druk een toets")
        self.assert_colour(30, 2, 26, LIGHT_GREEN)
        self.assert_colour(17, 6, 40, YELLOW)
        s.type("x")
        s.wait_for(MAIN_MENU)
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

        data = s.read_file("TEST.km3")
        self.assertEqual(len(data), 1536)
        values = list_values(data)
        for index, text in {0: "150.0125", 1: "150.0125", 2: "150", 3: "160"}.items():
            self.assertLess(abs(values[index] - Fraction(text)), Fraction(1, 10**9), index)
        self.assertEqual(data[0:6], data[6:12], "'=' copies the very value")
        self.assertEqual(data[24:], bytes(1536 - 24))

    def test_two_pages_and_a_damaged_file(self):
        s = self.start(files=[fixture_path("four_bands.km3")])
        s.write_file("BAD.km3", bytes(18))

        s.send("F3")
        lines = s.wait_for("Voer filenaam in: ")
        self.assertEqual(lines[4][10:42], "BAD             FOUR_BANDS      ", s.dump())
        s.type("four_bands")
        s.send("Enter")
        lines = s.wait_for("Druk een toets")
        self.assertEqual(lines[5][16:56], channel_line(0, "  0.0000", "450.0000"), s.dump())
        self.assertEqual(lines[18][16:19], " 30")
        self.assertEqual(lines[20][16:56], channel_line(126, "405.0062", "  0.0000"))
        s.type("x")
        lines = s.wait_for(lambda ls: ls[5][16:19] == "127")
        self.assertEqual(lines[5][16:56], channel_line(127, "469.9937", "405.0125"), s.dump())
        self.assertEqual(lines[6][1:78].strip(), "")
        s.send("Escape")
        s.wait_for(MAIN_MENU)

        s.send("F3")
        s.wait_for("Voer filenaam in: ")
        s.type("bad")
        s.send("Enter")
        lines = s.wait_for("is geen geldige lijst")
        self.assertEqual(lines[22][1:41], " is geen geldige lijst. - Druk een toets")
        self.assert_colour(2, 23, 40, LIGHT_RED)
        self.assertFalse(s.cursor()[2], "the cursor is hidden while the message waits")
        s.send("F7")  # left in the buffer: the menu takes it and ends the program
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(s.read_file("BAD.km3"), bytes(18))

    def test_names_in_utf8_and_folders_in_any_case(self):
        s = self.start()
        os.mkdir(os.path.join(s.workdir, "sub"))
        s.send("F1")
        s.wait_for(ENTRY_TITLE)
        s.type("150")
        s.send("Enter")
        s.send("End")
        s.wait_for(MAIN_MENU)
        save_list(s, "caf\u00e9")
        save_list(s, "sub/new")
        self.assertEqual(len(s.read_file("CAF\u00e9.km3")), 1536)
        self.assertEqual(len(s.read_file("sub/NEW.km3")), 1536)
        s.write_file("\u00c4rger\u20ac.km3", s.read_file("CAF\u00e9.km3"))

        s.send("F3")
        lines = s.wait_for("Voer filenaam in: ")
        self.assertEqual(lines[4][10:42], "CAF\u00e9            \u00c4RGER?          ", s.dump())
        s.type("\u00c4rger?")
        s.send("Enter")
        s.wait_for("Momenteel geladen \u00c4rger?.km3")
        s.send("Escape")
        s.wait_for(MAIN_MENU)
        load_list(s, "caf\u00e9")
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(sorted(os.listdir(s.workdir.encode())),
                         sorted([b"CAF\xc3\xa9.km3", "\u00c4rger\u20ac.km3".encode(), b"sub"]))


if __name__ == "__main__":
    run_tests("list_files_e2e")
