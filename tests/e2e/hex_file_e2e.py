"""F5 and F1 in a real terminal: the four-band list, loaded with F3, becomes
a KM3712.hex equal to the checked-in one, which srec_cat reads back into the
32 KB image."""

import os
import shutil
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True

from harness import MAIN_MENU, fixture_path, load_list, run_tests, start_at_main_menu

FIXTURES = ["four_bands.km3", "VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"]
GOLDEN = "four_bands.hex"
LOAD_TIMEOUT = 10.0


def image_from_intel_hex(text):
    """The 32768 bytes at 8000h-FFFFh, read record by record with their
    checksums checked; a reader of its own, apart from the program's."""
    image = bytearray(b"\xff" * 0x8000)
    lines = text.split("\r\n")
    assert lines[-1] == "", "the file ends with CR LF"
    for line in lines[:-1]:
        assert line.startswith(":"), line
        if line == ":00000001":
            continue
        data = bytes.fromhex(line[1:])
        count, address, kind = data[0], (data[1] << 8) | data[2], data[3]
        assert kind == 0 and len(data) == count + 5, line
        assert sum(data) % 256 == 0, "checksum of " + line
        image[address - 0x8000:address - 0x8000 + count] = data[4:4 + count]
    return bytes(image)


class HexFileFromTheLoadedList(unittest.TestCase):
    def setUp(self):
        self.session = start_at_main_menu(self, files=[fixture_path(name) for name in FIXTURES])

    def test_four_bands(self):
        s = self.session
        load_list(s, "four_bands")
        s.send("F5")
        # Channel 64 transmits on 300 MHz, which has no synthesizer setting.
        lines = s.wait_for("geen instelling")
        self.assertEqual(lines[21][2:50], "Kanaal 64 TX: geen instelling voor 300.0000 MHz.")
        s.wait_for("Maak uw keuze uit", timeout=LOAD_TIMEOUT)
        s.send("F1")

        lines = s.wait_for("Overgedragen")
        self.assertEqual(lines[4][2:21], "KM3712.HEX aanmaken")
        self.assertEqual(lines[5][1:78], "." * 77)
        self.assertEqual(lines[6][1:53], "." * 51 + " ")
        self.assertEqual(lines[7][1:20], "Overgedragen . . . ")
        s.wait_for(MAIN_MENU, timeout=LOAD_TIMEOUT)

        written = s.read_file("KM3712.hex")
        with open(fixture_path(GOLDEN), "rb") as f:
            golden = f.read()
        self.assertEqual(len(written), 92171)
        self.assertTrue(written == golden, "KM3712.hex differs from " + GOLDEN)
        left = sorted(n for n in os.listdir(s.workdir) if not n.startswith("."))
        self.assertEqual(left, sorted(FIXTURES + ["KM3712.hex"]), "no temporary file stays")

        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

        # The end record is ":00000001" with no checksum digits, as the
        # programmers take it; srec_cat wants them, so it reads the 2048 data
        # records, each with its checksum verified.
        self.assertTrue(written.endswith(b"FF11\r\n:00000001\r\n"))
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        s.write_file("data.hex", written[:-len(b":00000001\r\n")])
        result = subprocess.run(
            ["srec_cat", "data.hex", "-Intel", "-offset", "-0x8000", "-o", "img.bin", "-Binary"],
            cwd=s.workdir, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("checksum", result.stderr)
        image = s.read_file("img.bin")
        self.assertEqual(len(image), 32768)
        self.assertTrue(image == image_from_intel_hex(golden.decode("ascii")),
                        "srec_cat reads another image")
        self.assertEqual(image[0x0800:0x1000], b"\xff" * 0x800)


if __name__ == "__main__":
    run_tests("hex_file_e2e")
