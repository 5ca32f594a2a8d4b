"""km3712-tool as a process: the images it writes against the checked-in
HEX file and srec_cat, its sums against a computation of this test's own,
its messages and exit status for bad input, and show and check."""

import os
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib
from fractions import Fraction

sys.dont_write_bytecode = True

from harness import fixture_path, run_tests, tool_path

TEST_FILES = ["VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"]
FOUR_BANDS_SUMMARY = (
    "four_bands.km3: 15 zendkanalen, 14 ontvangkanalen; testkanalen zenden VHF1TEST.KM3, "
    "ontvangen UHFTEST.KM3; som %s, CRC-32 %s")


def real6(text):
    """The six bytes of a decimal text as the entry field stores it: the
    exact value cut to 40 significant bits."""
    x = Fraction(text)
    if x == 0:
        return bytes(6)
    negative, x = x < 0, abs(x)
    p = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** p > x:
        p -= 1
    while Fraction(2) ** (p + 1) <= x:
        p += 1
    sig = int(x * Fraction(2) ** (39 - p))
    fraction = sig - (1 << 39)
    data = bytearray([p + 129]) + fraction.to_bytes(5, "little")
    if negative:
        data[5] |= 0x80
    return bytes(data)


def list_bytes(channels):
    """A 1536-byte list file from {channel: (tx, rx)}."""
    data = bytearray(1536)
    for n, (tx, rx) in channels.items():
        data[12 * n:12 * n + 6] = real6(tx)
        data[12 * n + 6:12 * n + 12] = real6(rx)
    return bytes(data)


def image_of_hex(text):
    """The 32768 bytes at 8000h-FFFFh of a HEX text, checksums checked."""
    image = bytearray(b"\xff" * 0x8000)
    for line in text.split(b"\r\n"):
        if line in (b"", b":00000001", b":00000001FF"):
            continue
        data = bytes.fromhex(line[1:].decode())
        assert sum(data) % 256 == 0, line
        address = (data[1] << 8) | data[2]
        image[address - 0x8000:address - 0x8000 + data[0]] = data[4:4 + data[0]]
    return bytes(image)


def sums(image):
    return "%04X" % (sum(image) & 0xFFFF), "%08X" % (zlib.crc32(image) & 0xFFFFFFFF)


def listing(directory):
    """Every name in the directory (hidden ones too) with its bytes."""
    found = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        found[name] = open(path, "rb").read() if os.path.isfile(path) else None
    return found


class ToolCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="km3712-tool-e2e-")
        self.addCleanup(self.restore_and_remove)
        for name in TEST_FILES + ["four_bands.km3"]:
            shutil.copy(fixture_path(name), self.dir)

    def restore_and_remove(self):
        for root, dirs, files in os.walk(self.dir):
            for name in dirs + files:
                os.chmod(os.path.join(root, name), 0o755)
        os.chmod(self.dir, 0o755)
        shutil.rmtree(self.dir)

    def run_tool(self, *args, limit=None, stdout=subprocess.PIPE):
        def set_limit():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        return subprocess.run([tool_path(), *args], cwd=self.dir, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=60, preexec_fn=set_limit)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)


class Images(ToolCase):
    def golden(self):
        with open(fixture_path("four_bands.hex"), "rb") as f:
            return f.read()

    def test_hex_is_what_f5_writes(self):
        result = self.run_tool("hex", "four_bands.km3")
        # Channel 64 transmits on 300 MHz, which has no synthesizer setting.
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertTrue(self.read("KM3712.hex") == self.golden(), "KM3712.hex differs")
        image = image_of_hex(self.golden())
        self.assertEqual(result.stderr.decode().splitlines(), [
            "four_bands.km3: kanaal 64 zenden 300.0000 MHz: geen synthesizerinstelling; "
            "het EPROM krijgt 0, 0, 0",
            FOUR_BANDS_SUMMARY % sums(image)])
        self.assertEqual(sorted(os.listdir(self.dir)),
                         sorted(TEST_FILES + ["four_bands.km3", "KM3712.hex"]))

    def test_standard_output_and_named_file(self):
        result = self.run_tool("hex", "four_bands.km3", "-o", "-")
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout == self.golden())
        self.assertFalse(os.path.exists(self.path("KM3712.hex")))
        self.assertEqual(self.run_tool("hex", "four_bands.km3", "-osub.hex").returncode, 1)
        self.assertTrue(self.read("sub.hex") == self.golden())

    def test_default_output_found_whatever_its_case(self):
        # As F5 finds its KM3712.hex.
        self.write("km3712.HEX", b"old\r\n")
        self.assertEqual(self.run_tool("hex", "four_bands.km3").returncode, 1)
        self.assertTrue(self.read("km3712.HEX") == self.golden())
        self.assertFalse(os.path.exists(self.path("KM3712.hex")))

    def test_binary_is_what_srec_cat_makes_of_the_hex_file(self):
        self.assertEqual(self.run_tool("hex", "four_bands.km3", "--format=bin",
                                       "-o", "four.bin").returncode, 1)
        binary = self.read("four.bin")
        self.assertEqual(len(binary), 32768)
        self.assertEqual(binary, image_of_hex(self.golden()))
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        # srec_cat wants the end record's checksum: it reads the data records.
        self.write("data.hex", self.golden()[:-len(b":00000001\r\n")])
        subprocess.run(["srec_cat", "data.hex", "-Intel", "-offset", "-0x8000",
                        "-o", "srec.bin", "-Binary"], cwd=self.dir, check=True, timeout=60)
        self.assertEqual(binary, self.read("srec.bin"))

    def test_standard_end_record_is_read_whole_by_srec_cat(self):
        self.assertEqual(self.run_tool("hex", "four_bands.km3", "--end-record=standaard",
                                       "-o", "std.hex").returncode, 1)
        text = self.read("std.hex")
        self.assertEqual(text, self.golden()[:-len(b":00000001\r\n")] + b":00000001FF\r\n")
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        result = subprocess.run(["srec_cat", "std.hex", "-Intel", "-offset", "-0x8000",
                                 "-o", "std.bin", "-Binary"], cwd=self.dir,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("std.bin"), image_of_hex(self.golden()))

    def test_sum_reads_every_form(self):
        image = image_of_hex(self.golden())
        self.write("four.hex", self.golden())
        self.write("four.bin", image)
        self.write("std.hex", self.golden()[:-len(b":00000001\r\n")] + b":00000001FF\r\n")
        result = self.run_tool("sum", "four.hex", "four.bin", "std.hex")
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = "som %s, CRC-32 %s" % sums(image)
        self.assertEqual(result.stdout.decode().splitlines(),
                         ["%s: %s" % (name, expected) for name in ("four.hex", "four.bin",
                                                                   "std.hex")])

    def test_sum_of_srec_cat_intel_hex(self):
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        image = image_of_hex(self.golden())
        self.write("four.bin", image)
        for offset in ("0x8000", "0"):
            subprocess.run(["srec_cat", "four.bin", "-Binary", "-offset", offset,
                            "-o", "srec.hex", "-Intel"], cwd=self.dir, check=True, timeout=60)
            result = self.run_tool("sum", "srec.hex")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.decode(), "srec.hex: som %s, CRC-32 %s\n" % sums(image))

    def test_out_dir_with_three_lists(self):
        os.mkdir(self.path("out"))
        self.write("b.km3", list_bytes({0: ("150.0", "150.0")}))
        self.write("C.KM3", list_bytes({3: ("0", "450.0")}))
        for fmt, ext in (("hex", ".hex"), ("bin", ".bin")):
            result = self.run_tool("hex", "four_bands.km3", "b.km3", "C.KM3", "--out-dir=out",
                                   "--format=" + fmt)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertTrue(os.path.exists(self.path("out/four_bands" + ext)))
            lines = result.stderr.decode().splitlines()
            self.assertEqual([line.split(":")[0] for line in lines[1:]],
                             ["four_bands.km3", "b.km3", "C.KM3"])
        self.assertEqual(sorted(os.listdir(self.path("out"))),
                         ["C.bin", "C.hex", "b.bin", "b.hex", "four_bands.bin", "four_bands.hex"])
        self.assertTrue(self.read("out/four_bands.hex") == self.golden())
        for name in ("b", "C"):
            hex_text = self.read("out/%s.hex" % name)
            self.assertEqual(image_of_hex(hex_text), self.read("out/%s.bin" % name))
            self.assertEqual(self.run_tool("hex", name + ".km3", "-o", "-").stdout, hex_text)

    def test_missing_test_file_is_a_warning(self):
        os.remove(self.path("VHF2TEST.KM3"))
        self.write("b.km3", list_bytes({0: ("150.0", "450.0")}))
        result = self.run_tool("hex", "b.km3", "-o", "b.hex")
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(lines[0], "VHF2TEST.KM3: bestaat niet; de testkanalen voor zenden en "
                                   "ontvangen van b.km3 blijven leeg")
        self.assertIn("testkanalen zenden VHF2TEST.KM3 niet gevonden, ontvangen overgeslagen",
                      lines[1])
        # As F5: without the transmit file the receive part is skipped too.
        image = image_of_hex(self.read("b.hex"))
        self.assertEqual(image[0x1000:0x1800], b"\xff" * 0x800)

    def test_test_dir(self):
        os.mkdir(self.path("tests"))
        for name in TEST_FILES:
            os.rename(self.path(name), self.path("tests/" + name.lower()))
        result = self.run_tool("hex", "four_bands.km3", "--test-dir", "tests", "-o", "-")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue(result.stdout == self.golden())
        # Without it the current directory has none.
        result = self.run_tool("hex", "four_bands.km3", "-o", "-")
        self.assertIn(b"VHF1TEST.KM3: bestaat niet", result.stderr)
        self.assertFalse(result.stdout == self.golden())


class BadInput(ToolCase):
    """Each bad input: its message, status 2, and nothing written."""

    def test_table(self):
        self.write("short.km3", bytes(6))
        self.write("long.km3", bytes(1548))
        os.mkdir(self.path("dir.km3"))
        os.mkdir(self.path("locked"))
        os.chmod(self.path("locked"), 0o555)
        self.write("old.hex", b"old contents\r\n")
        os.chmod(self.path("old.hex"), 0o444)
        cases = [
            (["hex", "missing.km3"], "missing.km3: bestaat niet"),
            (["hex", "short.km3"], "short.km3: is geen lijstbestand: 6 bytes, geen veelvoud van 12"),
            (["hex", "long.km3"], "long.km3: is geen lijstbestand: 1548 bytes, meer dan 128 kanalen"),
            (["hex", "dir.km3"], "dir.km3: is een map"),
            (["hex", "four_bands.km3", "-o", "locked/x.hex"],
             "locked/x.hex: kan niet worden geschreven: map locked is niet schrijfbaar"),
            (["hex", "four_bands.km3", "--out-dir=locked"],
             "locked/four_bands.hex: kan niet worden geschreven: map locked is niet schrijfbaar"),
            (["hex", "four_bands.km3", "-o", "old.hex"],
             "old.hex: kan niet worden geschreven: is alleen-lezen"),
            (["hex", "four_bands.km3", "--out-dir=nowhere"], "nowhere: bestaat niet"),
            (["hex", "four_bands.km3", "--test-dir=four_bands.km3"], "four_bands.km3: is geen map"),
            (["hex", "four_bands.km3", "--fast"], "km3712-tool hex: onbekende optie '--fast'"),
            (["hex", "four_bands.km3", "-x"], "km3712-tool hex: onbekende optie '-x'"),
            (["hex", "four_bands.km3", "--format=srec"],
             "km3712-tool hex: ongeldige waarde 'srec' voor '--format'; mogelijk: hex, bin"),
            (["hex", "four_bands.km3", "--end-record=lang"],
             "km3712-tool hex: ongeldige waarde 'lang' voor '--end-record'; mogelijk: kort, "
             "standaard"),
            (["hex", "four_bands.km3", "-o"], "km3712-tool hex: optie '-o' vraagt een waarde"),
            (["hex", "four_bands.km3", "--all"], "km3712-tool hex: onbekende optie '--all'"),
            (["hex"], "km3712-tool hex: geen lijst opgegeven"),
            (["hex", "four_bands.km3", "four_bands.km3"],
             "km3712-tool hex: meer dan een lijst vraagt '--out-dir=MAP'"),
            (["hex", "four_bands.km3", "missing.km3", "--out-dir=."], "missing.km3: bestaat niet"),
            (["show"], "km3712-tool show: geen lijst opgegeven"),
            (["show", "short.km3"], "short.km3: is geen lijstbestand"),
            (["check", "missing.km3"], "missing.km3: bestaat niet"),
            (["sum", "four_bands.km3"], "four_bands.km3: geen tekst en geen 32768 bytes"),
            (["sum"], "km3712-tool sum: geen bestand opgegeven"),
            (["frob"], "km3712-tool: onbekende opdracht 'frob'"),
            ([], "Gebruik: km3712-tool OPDRACHT"),
        ]
        before = listing(self.dir)
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr.decode().splitlines()[0])
                self.assertEqual(result.stdout, b"")
                self.assertEqual(listing(self.dir), before, "something was written")
                self.assertEqual(os.listdir(self.path("locked")), [])

    def test_file_size_limit_is_a_write_error(self):
        self.write("KM3712.hex", b"old\r\n")
        result = self.run_tool("hex", "four_bands.km3", limit=50000)
        self.assertEqual(result.returncode, 2)
        self.assertIn("KM3712.hex: kan niet worden geschreven: bestand te groot",
                      result.stderr.decode())
        self.assertEqual(self.read("KM3712.hex"), b"old\r\n")
        self.assertEqual(sorted(os.listdir(self.dir)),
                         sorted(TEST_FILES + ["four_bands.km3", "KM3712.hex"]))

    def test_full_standard_output(self):
        with open("/dev/full", "wb") as full:
            for args in (["hex", "four_bands.km3", "-o", "-"], ["show", "four_bands.km3"]):
                result = self.run_tool(*args, stdout=full)
                self.assertEqual(result.returncode, 2, args)
                self.assertIn(b"standaarduitvoer: kan niet worden geschreven", result.stderr)


class ShowAndCheck(ToolCase):
    # One finding of each kind: 450 MHz is outside the transmit band that
    # 150 MHz picked; 300 MHz has no transmit rule (and is outside it too);
    # 160.0013 MHz is off the 5 kHz raster.
    FINDINGS = {0: ("150.0", "150.0"), 1: ("450.0", "0"), 2: ("300.0", "0"),
                3: ("160.0013", "0"), 5: ("0", "155.0")}
    CLEAN = {0: ("150.0", "150.0"), 1: ("160.0125", "160.0125"), 7: ("155.0", "0")}

    def test_check_lists_each_finding(self):
        self.write("bad.km3", list_bytes(self.FINDINGS))
        self.write("good.km3", list_bytes(self.CLEAN))
        result = self.run_tool("check", "bad.km3", "good.km3")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout.decode().splitlines(), [
            "bad.km3: kanaal 1 zenden 450.0000 MHz: buiten de band 146-174 MHz",
            "bad.km3: kanaal 2 zenden 300.0000 MHz: buiten de band 146-174 MHz",
            "bad.km3: kanaal 2 zenden 300.0000 MHz: geen synthesizerinstelling: geen zendregel "
            "voor deze frequentie",
            "bad.km3: kanaal 3 zenden 160.0013 MHz: niet op het raster van 5 kHz: het EPROM "
            "geeft 160.00000 MHz",
            "bad.km3: zenden: niet alle kanalen liggen in de band 146-174 MHz (146-174 MHz: 2, "
            "440-470 MHz: 1, "
            "buiten elke band: 1)",
        ])

    def test_check_names_a_missing_test_file(self):
        self.write("good.km3", list_bytes(self.CLEAN))
        os.remove(self.path("VHF2TEST.KM3"))
        result = self.run_tool("check", "good.km3")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "good.km3: zenden: testkanaalbestand VHF2TEST.KM3 bestaat niet",
            "good.km3: ontvangen: testkanaalbestand VHF2TEST.KM3 bestaat niet"])

    def test_clean_list(self):
        self.write("good.km3", list_bytes(self.CLEAN))
        result = self.run_tool("check", "good.km3")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        result = self.run_tool("show", "good.km3")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "kanaal     zenden  band         ontvangen  band         opmerkingen",
            "     0   150.0000  146-174 MHz   150.0000  146-174 MHz",
            "     1   160.0125  146-174 MHz   160.0125  146-174 MHz",
            "     7   155.0000  146-174 MHz     0.0000"])
        self.assertEqual(len(self.run_tool("show", "good.km3", "--all").stdout.splitlines()), 129)

    def test_show_marks(self):
        self.write("bad.km3", list_bytes(self.FINDINGS))
        result = self.run_tool("show", "bad.km3")
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[1], "     0   150.0000  146-174 MHz   150.0000  146-174 MHz")
        self.assertEqual(lines[2], "     1   450.0000  440-470 MHz     0.0000"
                                   "               zenden: buiten de band 146-174 MHz")
        self.assertTrue(lines[3].startswith("     2   300.0000  -"), lines[3])
        self.assertTrue(lines[3].endswith("; zenden: geen synthesizerinstelling: geen zendregel "
                                          "voor deze frequentie"), lines[3])
        self.assertIn("zenden: niet op het raster van 5 kHz", lines[4])
        self.assertEqual(lines[5], "     5     0.0000                155.0000  146-174 MHz")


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

    def test_links_neither_curses_nor_cups(self):
        if shutil.which("ldd") is None:
            self.skipTest("ldd is not installed")
        libraries = subprocess.run(["ldd", tool_path()], capture_output=True, text=True,
                                   check=True).stdout
        self.assertIn("libc.so", libraries)
        for library in ("ncurses", "tinfo", "cups"):
            self.assertNotIn(library, libraries)


if __name__ == "__main__":
    run_tests("tool_e2e")
