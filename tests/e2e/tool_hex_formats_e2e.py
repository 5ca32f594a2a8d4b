"""km3712-tool hex --format=NAME for every format the SRecord library writes:
each file against the one srec_cat makes of the same image at the same
address, and read back by decode, sum and verify."""

import os
import shutil
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True

from harness import run_tests
from tool_case import ToolCase, image_of_hex, list_bytes, sums

UHF_BAND = "--zend-band=440-470"  # four_bands.km3 spans every band

# Every format hex writes beside hex and bin; srec is motorola. The library
# writes fastload too, but reads none of what it writes of a 32 KB image.
WRITTEN = [
    "srec", "intel", "motorola", "aomf", "ascii-hex", "atmel-generic", "brecord", "cosmac",
    "dec-binary", "emon52", "fairchild", "formatted-binary", "four-packed-code", "mif",
    "mos-tech", "msbin", "needham", "os65v", "ppb", "ppx", "signetics", "spasm", "spectrum",
    "stewie", "tektronix", "tektronix-extended", "ti-tagged", "ti-tagged-16", "ti-txt", "trs80",
    "vmem", "wilson"]
# srec_cat's name for a format where it is not -NAME.
SREC_CAT_NAME = {"srec": "motorola", "needham": "needham-hex"}
# These close with a record that carries a start address: srec_cat writes
# it only when given one.
START_ADDRESS = {"fairchild", "msbin", "tektronix", "tektronix-extended"}
# Where the writer has a choice: mif names the program that wrote it in a
# comment, dec-binary pads its last block as it likes. The same data then.
SAME_DATA = {"mif", "dec-binary"}
# The image at 0000h as well, for the formats where the address shows.
LOW_TOO = {"srec", "intel", "tektronix", "ti-txt", "formatted-binary"}


# The lists each format carries: four_bands.km3 spans every band (its
# decode names the UHF transmit band and reports the one channel that band
# cannot hold, status 1); full.km3 uses every channel in both directions.
# (list, status of hex, decode's options, status of decode)
LISTS = [("four_bands.km3", 1, [UHF_BAND], 1), ("full.km3", 0, [], 0)]


class HexFormats(ToolCase):
    def setUp(self):
        super().setUp()
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        self.write("full.km3", list_bytes({n: ("%.4f" % (146.0125 + 0.2 * n),
                                               "%.4f" % (150.5 + 0.175 * n))
                                           for n in range(128)}))
        self.images = {}
        for list_name, hex_status, decode_args, decode_status in LISTS:
            # srec_cat wants the standard end record.
            result = self.run_tool("hex", list_name, "--end-record=standaard", "-o",
                                   list_name + ".hex")
            self.assertEqual(result.returncode, hex_status, result.stderr)
            self.images[list_name] = image_of_hex(self.read(list_name + ".hex"))
            result = self.run_tool("decode", list_name + ".hex", "-o", list_name + ".back",
                                   *decode_args)
            self.assertEqual(result.returncode, decode_status, result.stderr)

    def srec_cat(self, *args):
        result = subprocess.run(["srec_cat", *args], cwd=self.dir, capture_output=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

    def image_by_srec_cat(self, name, format, base):
        self.srec_cat(name, "-" + SREC_CAT_NAME.get(format, format), "-offset", "-" + hex(base),
                      "-o", name + ".bin", "-binary")
        return self.read(name + ".bin")

    def test_every_format_is_what_srec_cat_makes_and_reads_back(self):
        rows = [(f, 0x8000) for f in WRITTEN] + [(f, 0) for f in sorted(LOW_TOO)]
        for (format, base), (list_name, hex_status, decode_args, decode_status) in (
                (row, each) for row in rows for each in LISTS):
            if format == "formatted-binary" and base == 0x8000:
                continue  # refused; see below
            with self.subTest(format=format, base=hex(base), list=list_name):
                image = self.images[list_name]
                name = "%s.%s.%x" % (list_name, format, base)
                args = ["hex", list_name, "--format=" + format, "-o", name]
                if base != 0x8000:
                    args.append("--offset=%x" % base)
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, hex_status, result.stderr)
                self.assertIn("som %s, CRC-32 %s" % sums(image), result.stderr.decode())
                ours = self.read(name)
                start = ["-execution-start-address", "0"] if format in START_ADDRESS else []
                self.srec_cat(list_name + ".hex", "-intel", "-offset", hex(base - 0x8000),
                              "-o", "ref", "-" + SREC_CAT_NAME.get(format, format), *start)
                if format in SAME_DATA:
                    self.assertEqual(self.image_by_srec_cat(name, format, base), image)
                else:
                    self.assertEqual(ours, self.read("ref"))
                self.assertEqual(self.run_tool("sum", "--format=" + format, name).stdout,
                                 ("%s: som %s, CRC-32 %s\n" % ((name,) + sums(image))).encode())
                verified = self.run_tool("verify", "--format=" + format, list_name, name)
                self.assertEqual((verified.returncode, verified.stdout), (0, b"gelijk\n"),
                                 verified.stderr)
                decoded = self.run_tool("decode", "--format=" + format, name, "-o", name + ".km3",
                                        *decode_args)
                self.assertEqual(decoded.returncode, decode_status, decoded.stderr)
                self.assertEqual(self.read(name + ".km3"), self.read(list_name + ".back"))

    def test_default_names_and_out_dir(self):
        self.assertEqual(self.run_tool("hex", "four_bands.km3", "--format=tektronix").returncode, 1)
        self.assertTrue(self.read("KM3712.tektronix").endswith(b"/00000000\n"))
        os.mkdir(self.path("out"))
        result = self.run_tool("hex", "four_bands.km3", "--format=srec", "--out-dir=out")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(os.listdir(self.path("out")), ["four_bands.srec"])

    def test_an_address_the_format_cannot_hold_writes_nothing(self):
        self.write("old", b"old")
        for format, offset, reason in (
                ("msbin", "0", "de SRecord-bibliotheek schrijft het beeld niet als msbin op "
                               "0000h-7FFFh"),
                ("os65v", "0", "de SRecord-bibliotheek schrijft het beeld niet als os65v op "
                               "0000h-7FFFh"),
                ("intel", "FFFF8000", None),
                ("formatted-binary", None, "het beeld als formatted-binary op 8000h-FFFFh leest "
                                           "niet terug zoals het geschreven is")):
            with self.subTest(format=format, offset=offset):
                args = ["hex", "four_bands.km3", "--format=" + format, "-o", "old"]
                if offset is not None:
                    args.append("--offset=" + offset)
                result = self.run_tool(*args)
                if reason is None:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.write("old", b"old")
                    continue
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode(),
                                 "four_bands.km3: %s (kies een ander adres met --offset); "
                                 "niets geschreven\n" % reason)
                self.assertEqual(self.read("old"), b"old")

    def test_options_that_do_not_go_together(self):
        for args, message in (
                (["--offset=0"], "'--offset' geldt niet voor --format=hex, dat op 8000h staat "
                                 "zoals F5 het schrijft; --format=intel schrijft Intel HEX op "
                                 "elk adres"),
                (["--format=bin", "--offset=0"], "'--offset' geldt niet voor --format=bin: een "
                                                 "binair beeld heeft geen adressen"),
                (["--format=srec", "--end-record=standaard"],
                 "'--end-record' geldt alleen voor --format=hex"),
                (["--format=srec", "--offset=FFFF8001"],
                 "ongeldige waarde 'FFFF8001' voor '--offset'; een hexadecimaal adres van 0 tot "
                 "FFFF8000"),
                (["--format=srec", "--offset=0x"],
                 "ongeldige waarde '0x' voor '--offset'; een hexadecimaal adres van 0 tot "
                 "FFFF8000"),
                (["--format=fastload"], None)):
            with self.subTest(args=args):
                result = self.run_tool("hex", "four_bands.km3", *args)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.decode().splitlines()
                if message is None:
                    self.assertTrue(lines[0].startswith("km3712-tool hex: onbekend formaat "
                                                        "'fastload'; bekend zijn hex, srec, bin, "
                                                        "intel, "), lines)
                else:
                    self.assertEqual(lines[0], "km3712-tool hex: " + message)
        self.assertFalse(os.path.exists(self.path("KM3712.hex")))

    def test_offset_forms(self):
        for offset in ("0x4000", "4000h", "4000"):
            with self.subTest(offset=offset):
                result = self.run_tool("hex", "four_bands.km3", "--format=srec", "-o", "-",
                                       "--offset=" + offset)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"\nS1234000", result.stdout)

    def test_help_lists_every_format_written(self):
        text = self.run_tool("hex", "--help").stdout.decode()
        listed = text.split("srec is motorola:\n")[1].split("\n\n")[0]
        self.assertEqual([n.strip() for n in listed.replace("\n", " ").split(",")],
                         [f for f in WRITTEN if f != "srec"])


if __name__ == "__main__":
    run_tests("tool_hex_formats_e2e")
