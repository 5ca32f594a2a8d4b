"""The entry screen in a real terminal: frequencies typed into a few
channels, "=", a step key with its step size, a refused entry and the help
screen, End; then F4 saves the list, and the file holds the values typed."""

import sys
import unittest
from fractions import Fraction

sys.dont_write_bytecode = True

from harness import ENTRY_TITLE, MAIN_MENU, list_values, run_tests, save_list, start_at_main_menu

GREEN, LIGHT_GREEN, WHITE = 2, 10, 15
TX_COLUMN, RX_COLUMN = 37, 57
FIRST_GRID_ROW = 7


def four_decimals(value):
    """The value rounded to 4 decimals, as the screen shows it."""
    return "%.4f" % round(value, 4)


class EntryThenSave(unittest.TestCase):
    def setUp(self):
        self.session = start_at_main_menu(self)

    def cell_text(self, channel, receive):
        return self.session.text_at(RX_COLUMN if receive else TX_COLUMN,
                                    FIRST_GRID_ROW + channel, 8)

    def wait_cursor(self, column, row):
        def there(_lines):
            x, y, visible = self.session.cursor()
            return (x, y, visible) == (column, row, True)
        self.session.wait_for(there)

    def wait_cell(self, channel, receive):
        self.wait_cursor(RX_COLUMN if receive else TX_COLUMN, FIRST_GRID_ROW + channel)

    def test_typed_list_is_saved_as_typed(self):
        s = self.session
        s.send("F1")
        s.wait_for(ENTRY_TITLE)
        self.wait_cell(0, False)
        self.assertEqual(self.cell_text(0, False), "  0.0000")

        s.type("150.0125")  # eight places: the field is left without Enter
        self.wait_cell(0, True)
        s.type("=")
        self.wait_cell(1, False)
        self.assertEqual(self.cell_text(0, True), "150.0125")

        s.type("150")
        s.send("Enter")
        self.wait_cell(1, True)
        s.type("160")
        s.send("Enter")
        self.wait_cell(2, False)

        s.type("+")
        s.wait_for("Stapgrootte")
        self.wait_cursor(35, 13)
        s.type("12.5 kHz")
        s.send("Enter")
        self.wait_cell(2, True)
        self.assertEqual(self.cell_text(2, False), "150.0125")

        # 145 MHz lies outside the receive band that 150.0125 picked.
        s.type("145")
        s.send("Enter")
        lines = s.wait_for("Druk een toets")
        self.assertEqual(lines[11][7:64],
                         "De ingevoerde frequentie valt buiten de beschikbare band.")
        self.assertEqual(lines[13][7:61], "Voor RX ligt deze tussen 146.0000 MHz en 174.0000 MHz.")
        self.assertEqual(lines[15][7:61], "Voor TX ligt deze tussen 146.0000 MHz en 174.0000 MHz.")
        self.assertEqual(lines[7][33:43], "Helpscherm")
        cells = s.settle()
        self.assertEqual(cells[7][33].cga_fg, LIGHT_GREEN)
        self.assertEqual(cells[11][7].cga_fg, WHITE)
        self.assertEqual(cells[6][5].cga_fg, GREEN)
        self.assertFalse(s.cursor()[2], "the cursor is hidden on the help screen")

        s.type("x")
        self.wait_cell(2, True)
        self.assertEqual(self.cell_text(2, True), "  0.0000")  # the refused value is not kept
        s.type("155.5")
        s.send("Enter")
        self.wait_cell(3, False)

        cells = s.settle()
        row = cells[FIRST_GRID_ROW + 3 - 1]
        self.assertEqual(row[TX_COLUMN + 2 - 1].cga_fg, LIGHT_GREEN)
        self.assertEqual(row[RX_COLUMN + 6 - 1].cga_fg, GREEN)

        s.send("End")
        s.wait_for(MAIN_MENU)
        save_list(s, "lijst")
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

        data = s.read_file("LIJST.km3")
        self.assertEqual(len(data), 1536)
        values = list_values(data)
        typed = {0: "150.0125", 1: "150.0125", 2: "150.0000", 3: "160.0000",
                 4: "150.0125", 5: "155.5000"}
        for index, text in typed.items():
            self.assertEqual(four_decimals(values[index]), text, "value %d" % index)
            self.assertLess(abs(values[index] - Fraction(text)), Fraction(1, 10**9))
        self.assertEqual(values[0], values[1], "'=' copies the very value")
        for index in range(6, 256):
            self.assertEqual(data[6 * index:6 * index + 6], bytes(6), "value %d" % index)

    def test_band_help_closes_on_an_extended_key(self):
        s = self.session
        s.send("F1")
        self.wait_cell(0, False)
        s.type("145")
        s.send("Enter")
        lines = s.wait_for("Druk een toets")
        self.assertEqual(lines[13][7:66],
                         "Geldige RX banden zijn 68..88, 147..174, 410..440, 440..470")
        self.assertEqual(lines[15][7:66],
                         "Geldige TX banden zijn 68..88, 147..174, 410..440, 440..470")
        s.send("F1")  # its second code is read by the field, which ignores it
        self.wait_cell(0, False)
        s.wait_for(lambda ls: "Kanaalnummer" in ls[4] and "Helpscherm" not in ls[7])
        s.send("End")
        s.wait_for(MAIN_MENU)
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    run_tests("entry_e2e")
