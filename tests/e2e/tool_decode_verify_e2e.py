"""km3712-tool decode and verify as processes: random lists through F5's
image and back, one image in every form a dump comes in (srec_cat makes the
S-record and the HEX at 0000h), bad dumps with their messages, and verify
naming what differs."""

import os
import random
import shutil
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True

from harness import fixture_path, run_tests, tool_path
from tool_case import ToolCase, image_of_hex, list_bytes

BANDS = [(68, 88), (146, 174), (405, 440), (440, 470)]
UHF_BAND = "--zend-band=440-470"  # four_bands.km3 spans every band
ZEND_BAND_HINT = ("de zendkanalen passen in 405-440 MHz en in 440-470 MHz; kies met "
                  "--zend-band=405-440 of --zend-band=440-470")


def mhz_text(hz):
    text = "%d.%06d" % divmod(hz, 1000000)
    return text.rstrip("0").rstrip(".")


def random_list(rng):
    """{channel: (tx, rx)} in one band per direction, on the 5 or 6.25 kHz
    raster; 6.25 kHz points 0.25 kHz past a whole kHz are left out, as they
    take the 5 kHz step. Returns the list and the transmit band's index."""
    channels = {}
    bands = [rng.randrange(4), rng.randrange(4)]
    for direction, band in enumerate(bands):
        low, high = BANDS[band]
        step = rng.choice([5000, 6250])
        for _ in range(rng.randrange(1, 129)):
            hz = low * 1000000 + step * rng.randrange(1, (high - low) * 1000000 // step)
            if hz % 1000 == 250:
                continue
            n = rng.randrange(128)
            tx, rx = channels.get(n, ("0", "0"))
            channels[n] = (mhz_text(hz), rx) if direction == 0 else (tx, mhz_text(hz))
    return channels, bands[0]


def intel_hex(image, base):
    """Intel HEX of 16-byte records from base, with F5's end record."""
    lines = []
    for offset in range(0, len(image), 16):
        address = base + offset
        record = bytes([16, address >> 8 & 0xFF, address & 0xFF, 0]) + image[offset:offset + 16]
        lines.append(":" + (record + bytes([-sum(record) & 0xFF])).hex().upper())
    return ("\r\n".join(lines + [":00000001"]) + "\r\n").encode()


def reverse_nibble(value):
    return int("{:04b}".format(value & 15)[::-1], 2)


def slot_word(slot_bytes, receive):
    """(RefDivider, SwallowCount, MainDivider) of a slot."""
    v = 0
    for k, b in enumerate(slot_bytes):
        v |= (reverse_nibble(b) if receive else b) << (4 * k)
    return v >> 20, v >> 12 & 0x7F, v >> 2 & 0x3FF


def packed(word, receive):
    ref, swallow, main = word
    v = (4 * main) % 4096 + 4096 * (swallow % 128) + (1 << 20) * (ref % 2048)
    nibbles = [v >> (4 * k) & 15 for k in range(8)]
    return bytes(reverse_nibble(n) if receive else n for n in nibbles)


def slot(image, channel, receive):
    offset = 8 * channel + (0x400 if receive else 0)
    return image[offset:offset + 8]


class DecodeCase(ToolCase):
    def image_of(self, name):
        result = self.run_tool("hex", name, "--format=bin", "-o", name + ".bin")
        self.assertIn(result.returncode, (0, 1), result.stderr)
        return self.read(name + ".bin")

    def need_srec_cat(self):
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")


class RoundTrip(DecodeCase):
    def test_random_lists_come_back(self):
        rng = random.Random(3712)
        for round_ in range(30):
            channels, tx_band = random_list(rng)
            self.write("list.km3", list_bytes(channels))
            image = self.image_of("list.km3")
            result = self.run_tool("decode", "list.km3.bin", "-o", "back.km3")
            if result.returncode == 1 and ZEND_BAND_HINT in result.stderr.decode():
                self.assertGreaterEqual(tx_band, 2)
                self.assertFalse(os.path.exists(self.path("back.km3")))
                result = self.run_tool("decode", "list.km3.bin", "-o", "back.km3",
                                       "--zend-band=%d-%d" % BANDS[tx_band])
            self.assertEqual(result.returncode, 0, (round_, result.stderr))
            again = self.image_of("back.km3")
            self.assertEqual(again[:0x800], image[:0x800], round_)
            for list_name in ("list.km3", "back.km3"):
                verified = self.run_tool("verify", list_name, "list.km3.bin")
                self.assertEqual((verified.returncode, verified.stdout), (0, b"gelijk\n"),
                                 (round_, list_name, verified.stdout, verified.stderr))

    def test_test_channels_come_back_as_a_test_file(self):
        self.write("uhf.km3", list_bytes({0: ("450.0", "460.0"), 1: ("442.0", "462.5")}))
        image = self.image_of("uhf.km3")
        self.write("uhf.bin", image)
        result = self.run_tool("decode", "uhf.bin", "-o", "back.km3", "--test-list=test.km3")
        self.assertEqual(result.returncode, 0, result.stderr)
        report = result.stderr.decode().splitlines()
        self.assertEqual(report[0], "uhf.bin: binair op 0000h-7FFFh; 2 zendkanalen in "
                                    "440-470 MHz, 2 ontvangkanalen in 440-470 MHz")
        self.assertEqual(report[-2:], ["uhf.bin: testkanalen zenden: gelijk aan UHFTEST.KM3",
                                       "uhf.bin: testkanalen ontvangen: gelijk aan UHFTEST.KM3"])
        # The test file packs the same test slots as the one F5 used.
        os.mkdir(self.path("tests"))
        shutil.copy(self.path("test.km3"), self.path("tests/UHFTEST.KM3"))
        verified = self.run_tool("verify", "back.km3", "uhf.bin", "--test-dir=tests")
        self.assertEqual((verified.returncode, verified.stdout), (0, b"gelijk\n"),
                         verified.stderr)

    def test_without_output_the_channels_are_shown(self):
        self.write("two.km3", list_bytes({0: ("146.5125", "150.0"), 5: ("0", "160.0125")}))
        image = self.image_of("two.km3")
        self.write("two.bin", image)
        before = sorted(os.listdir(self.dir))
        result = self.run_tool("decode", "two.bin")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "kanaal     zenden  ontvangen",
            "     0   146.5125   150.0000",
            "     5     0.0000   160.0125"])
        self.assertEqual(sorted(os.listdir(self.dir)), before)


class Forms(DecodeCase):
    def test_every_form_of_one_image_decodes_to_the_same_list(self):
        self.need_srec_cat()
        with open(fixture_path("four_bands.hex"), "rb") as f:
            golden = f.read()
        image = image_of_hex(golden)
        self.write("f5.hex", golden)
        self.write("image.bin", image)
        for offset, name in (("0", "low.hex"), ("0x8000", "high.hex")):
            subprocess.run(["srec_cat", "image.bin", "-Binary", "-offset", offset,
                            "-o", name, "-Intel"], cwd=self.dir, check=True, timeout=60)
        subprocess.run(["srec_cat", "image.bin", "-Binary", "-offset", "0x8000",
                        "-o", "image.srec", "-Motorola"], cwd=self.dir, check=True, timeout=60)
        lists = {}
        for name in ("f5.hex", "low.hex", "high.hex", "image.srec", "image.bin"):
            result = self.run_tool("decode", name, "-o", name + ".km3", UHF_BAND)
            # Its transmit channels span every band; one UHF channel is
            # 439.5 MHz, which the band named cannot hold.
            self.assertEqual(result.returncode, 1, (name, result.stderr))
            self.assertIn(name + ": kanaal 9 zenden 439.5000 MHz: past niet in 440-470 MHz van "
                          "--zend-band", result.stderr.decode().splitlines())
            lists[name] = self.read(name + ".km3")
            self.assertEqual(self.image_of(name + ".km3")[:0x800], image[:0x800], name)
        self.assertEqual(len(set(lists.values())), 1)
        named = self.run_tool("decode", "image.srec", "--format=srec", "-o", "named.km3",
                              UHF_BAND)
        self.assertEqual(named.returncode, 1, named.stderr)
        self.assertEqual(self.read("named.km3"), lists["f5.hex"])


class BadDumps(DecodeCase):
    def test_each_bad_dump_is_refused_with_its_reason(self):
        with open(fixture_path("four_bands.hex"), "rb") as f:
            golden = f.read()
        image = bytearray(image_of_hex(golden))
        lines = golden.split(b"\r\n")
        lines[2] = lines[2][:-1] + (b"0" if lines[2][-1:] != b"0" else b"1")
        high_bits = bytearray(image)
        high_bits[8 * 1] |= 0x10  # channel 1 transmit
        reference = bytearray(image)
        reference[8 * 2 + 5:8 * 2 + 8] = bytes([0x0C, 0x02, 0x01])  # RefDivider 300
        self.write("uhf.km3", list_bytes({0: ("450.0", "150.0")}))
        cases = [
            ("short.bin", b"\xff" * 1000, [], 2,
             "short.bin: geen tekst en geen 32768 bytes (1000 bytes); noem het formaat "
             "met --format", False),
            ("named.bin", b"\xff" * 1000, ["--format=bin"], 2,
             "named.bin: een binair beeld is 32768 bytes lang, dit bestand 1000", False),
            ("checksum.hex", b"\r\n".join(lines), [], 2,
             "checksum.hex: regel 3: controlegetal klopt niet", False),
            ("highbits.bin", bytes(high_bits), [UHF_BAND], 1,
             "highbits.bin: kanaal 1 zenden: onleesbaar, een byte heeft bits 4-7 gezet; "
             "in de lijst leeg", True),
            ("reference.bin", bytes(reference), [UHF_BAND], 1,
             "reference.bin: kanaal 2 zenden: onleesbaar, referentiedeler 300 is geen 125 of "
             "100; in de lijst leeg", True),
            ("uhf.km3.bin", None, [], 1, "uhf.km3.bin: " + ZEND_BAND_HINT, False),
        ]
        if shutil.which("srec_cat"):
            self.write("image.bin", bytes(image))
            subprocess.run(["srec_cat", "image.bin", "-Binary", "-offset", "0x4000",
                            "-o", "window.hex", "-Intel"], cwd=self.dir, check=True, timeout=60)
            cases.append(("window.hex", None, [], 2, "window.hex: gegevens op 4000h-BFFFh, niet "
                          "binnen 0000h-7FFFh of 8000h-FFFFh", False))
        self.image_of("uhf.km3")
        for name, data, options, status, message, written in cases:
            with self.subTest(name):
                if data is not None:
                    self.write(name, data)
                before = sorted(os.listdir(self.dir))
                result = self.run_tool("decode", name, "-o", "out.km3", "--test-list=t.km3",
                                       *options)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr.decode().splitlines())
                if written:
                    # The slot is left empty; the rest of the list is there.
                    channel = int(message.split("kanaal ")[1].split()[0])
                    out = self.read("out.km3")
                    self.assertEqual(out[12 * channel:12 * channel + 6], bytes(6))
                    self.assertNotEqual(out[12 * 3:12 * 3 + 6], bytes(6))
                    os.remove(self.path("out.km3"))
                    os.remove(self.path("t.km3"))
                self.assertEqual(sorted(os.listdir(self.dir)), before)


class Verify(DecodeCase):
    def test_names_exactly_the_channel_that_differs(self):
        channels = {n: ("150.%03d" % (5 * n), "160.%03d" % (5 * n)) for n in range(20)}
        self.write("list.km3", list_bytes(channels))
        image = self.image_of("list.km3")
        changed = dict(channels)
        changed[7] = ("150.035", "160.5")
        self.write("changed.km3", list_bytes(changed))
        result = self.run_tool("verify", "changed.km3", "list.km3.bin")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(),
                         ["kanaal 7 ontvangen: lijst 160.5000 MHz, dump 160.0350 MHz"])

        damaged = bytearray(image)
        damaged[0x1000 + 8 * 3] ^= 0x04  # test channel 3 transmit
        damaged[0x2000] = 0x00
        damaged[0x7FFF] = 0x12
        self.write("damaged.bin", bytes(damaged))
        result = self.run_tool("verify", "list.km3", "damaged.bin")
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].startswith("testkanaal 3 zenden: lijst "), lines[0])
        self.assertEqual(lines[1], "2 andere bytes verschillen, de eerste op 2000h")
        # As a HEX file at 8000h: the address the file holds, the offset beside it.
        self.write("damaged.hex", intel_hex(damaged, 0x8000))
        result = self.run_tool("verify", "list.km3", "damaged.hex")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[1],
                         "2 andere bytes verschillen, de eerste op A000h (offset 2000h)")

    def test_unreadable_inputs(self):
        self.write("list.km3", list_bytes({0: ("150.0", "150.0")}))
        self.write("short.km3", b"\x00" * 6)
        self.image_of("list.km3")
        for args, message in ((["list.km3", "missing.bin"], "missing.bin: bestaat niet"),
                              (["short.km3", "list.km3.bin"], "short.km3: "),
                              (["list.km3"], "km3712-tool verify: verwacht een lijst en een dump")):
            with self.subTest(args):
                result = self.run_tool("verify", *args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.decode().startswith(message), result.stderr)


class WordsAndBands(DecodeCase):
    def test_word_that_f5_never_writes(self):
        # The receive word of 164.22 MHz with the main divider one lower and
        # the swallow count M higher tunes the same frequency.
        self.write("list.km3", list_bytes({0: ("150.0", "164.22")}))
        image = bytearray(self.image_of("list.km3"))
        ref, swallow, main = slot_word(slot(image, 0, True), True)
        image[0x400:0x408] = packed((ref, swallow + 80, main - 1), True)
        self.write("other.bin", bytes(image))
        result = self.run_tool("decode", "other.bin", "-o", "back.km3")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("other.bin: kanaal 0 ontvangen 164.2200 MHz: woord wijkt af van wat F5 "
                      "schrijft; de lijst geeft F5's woord", result.stderr.decode().splitlines())
        result = self.run_tool("verify", "list.km3", "other.bin")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "kanaal 0 ontvangen: lijst 164.2200 MHz, dump 164.2200 MHz; woord lijst %s, dump %s"
            % (" ".join("%02X" % b for b in slot(self.image_of("list.km3"), 0, True)),
               " ".join("%02X" % b for b in image[0x400:0x408]))])

    def test_typed_frequency_that_f5_rounds_comes_back_as_typed(self):
        # 69.28125 takes the 5 kHz step: its word tunes 69.28 MHz.
        self.write("list.km3", list_bytes({0: ("69.28125", "0"), 1: ("69.3", "0")}))
        image = self.image_of("list.km3")
        result = self.run_tool("decode", "list.km3.bin", "-o", "back.km3")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("list.km3.bin: kanaal 0 zenden: in de lijst 69.28125 MHz, waar F5 dit "
                      "woord van maakt; het woord stemt af op 69.28 MHz",
                      result.stderr.decode().splitlines())
        self.assertEqual(self.read("back.km3"), self.read("list.km3"))
        self.assertEqual(self.image_of("back.km3"), image)

    def test_transmit_band_named_that_cannot_hold_a_channel(self):
        # 412.0 reads in either UHF band, 435.0 only in 405-440.
        self.write("list.km3", list_bytes({0: ("412.0", "0"), 1: ("435.0", "0")}))
        self.image_of("list.km3")
        result = self.run_tool("decode", "list.km3.bin", "--zend-band=440-470", "-o", "back.km3")
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.decode().splitlines()
        self.assertIn("list.km3.bin: kanaal 1 zenden 435.0000 MHz: past niet in 440-470 MHz van "
                      "--zend-band", lines)
        self.assertIn("2 zendkanalen in 405-440 MHz", lines[0])
        self.assertEqual(self.read("back.km3"), self.read("list.km3"))

    def test_channels_on_the_edge_of_two_bands(self):
        # 439.999 picks 405-440, then 440 on its edge: 440 reads the same in
        # either band, so there is nothing to ask.
        self.write("list.km3", list_bytes({0: ("0", "439.999"), 1: ("0", "440")}))
        image = self.image_of("list.km3")
        result = self.run_tool("decode", "list.km3.bin", "--zend-band=405-440", "-o", "back.km3")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stderr.decode().splitlines()
        self.assertIn("0 zendkanalen, 2 ontvangkanalen in 405-440 MHz of 440-470 MHz", lines[0])
        # Without transmit channels F5 packs no transmit test slots.
        self.assertIn("list.km3.bin: testkanalen zenden: geen", lines)
        self.assertEqual(self.image_of("back.km3"), image)

    def test_lists_the_band_check_lets_through_come_back(self):
        # Lists typed with /S: hex, decode, hex gives the same image, test
        # slots included; the list keeps a text F5 makes the same word of.
        cases = [
            ({0: ("99.999", "0")}, "99.999", None),
            ({0: ("439.998", "0")}, "439.999", None),
            ({0: ("0", "378.3")}, None, "378.3"),
            ({0: ("0", "299.999")}, None, "299.999"),  # its word also reads as 467.04
            ({0: ("199.999", "150")}, "199.999", "150"),
            ({0: ("100.001", "0"), 1: ("150", "0")}, "100.001", None),
        ]
        for channels, tx, rx in cases:
            with self.subTest(channels):
                self.write("list.km3", list_bytes(channels))
                image = self.image_of("list.km3")
                result = self.run_tool("decode", "list.km3.bin", "-o", "back.km3")
                self.assertIn(result.returncode, (0, 1), result.stderr)
                self.assertNotIn("ander EPROM", result.stderr.decode())
                self.assertEqual(self.image_of("back.km3"), image, result.stderr)
                back = self.read("back.km3")
                for text, offset in ((tx, 0), (rx, 6)):
                    if text is not None:
                        self.assertEqual(back[offset:offset + 6], list_bytes({0: (text, text)})[:6])

    def test_lists_that_cannot_come_back_are_said_so(self):
        # The first transmit channel has no synthesizer setting (its slot is
        # eight 00h, as an empty one), or its main divider runs over: the
        # list decode gives makes F5 take another test-channel file.
        for channels, message in (
                ({0: ("250", "0"), 1: ("450", "450")},
                 "testkanalen zenden: gelijk aan VHF2TEST.KM3, maar de lijst kiest UHFTEST.KM3"),
                ({0: ("700", "0")},
                 "testkanalen zenden: gelijk aan UHFTEST.KM3, maar de lijst kiest VHF1TEST.KM3")):
            with self.subTest(channels):
                self.write("list.km3", list_bytes(channels))
                image = self.image_of("list.km3")
                result = self.run_tool("decode", "list.km3.bin", "-o", "back.km3")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("list.km3.bin: %s: hex maakt er een ander EPROM van" % message,
                              result.stderr.decode().splitlines())
                again = self.image_of("back.km3")
                self.assertEqual(again[:0x800], image[:0x800])
                self.assertNotEqual(again, image)


class StandardInput(DecodeCase):
    def run_with_input(self, data, *args):
        return subprocess.run([tool_path(), *args], cwd=self.dir, input=data,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def test_dash_reads_the_dump_from_standard_input(self):
        with open(fixture_path("four_bands.hex"), "rb") as f:
            golden = f.read()
        self.write("list.km3", list_bytes({0: ("150.0", "160.0")}))
        image = self.image_of("list.km3")
        result = self.run_with_input(golden, "sum", "-")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.decode().startswith("standaardinvoer: som "), result.stdout)
        result = self.run_with_input(golden, "decode", "-", "-o", "back.km3", UHF_BAND)
        self.assertEqual(result.returncode, 1, result.stderr)
        for line in result.stderr.decode().splitlines():
            self.assertTrue(line.startswith("standaardinvoer: "), line)
        result = self.run_with_input(image, "verify", "list.km3", "-")
        self.assertEqual((result.returncode, result.stdout), (0, b"gelijk\n"), result.stderr)
        for args, data, message in (
                (["sum", "-"], b"geen record\n:00000001\n", "standaardinvoer: formaat niet "
                 "herkend; noem het met --format"),
                (["decode", "--format=hex", "-"], b"geen record\n:00000001\n",
                 "standaardinvoer: regel 1: geen record: de regel begint niet met ':'"),
                (["verify", "-", "-"], image,
                 "km3712-tool verify: standaardinvoer kan maar een keer worden gelezen"),
                (["sum", "-", "-"], image,
                 "km3712-tool sum: standaardinvoer kan maar een keer worden gelezen")):
            with self.subTest(args):
                result = self.run_with_input(data, *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr.decode().splitlines()[0], message)


class Help(DecodeCase):
    def test_help_of_both_commands(self):
        for command, words in (("decode", ["--zend-band", "--test-list", "decode portofoon.bin"]),
                               ("verify", ["--test-dir", "gelijk"])):
            result = self.run_tool(command, "--help")
            self.assertEqual(result.returncode, 0)
            text = result.stdout.decode()
            self.assertTrue(text.startswith("Gebruik: km3712-tool " + command), text)
            for word in words:
                self.assertIn(word, text)
        overview = self.run_tool("--help").stdout.decode()
        self.assertIn("decode", overview)
        self.assertIn("verify", overview)


if __name__ == "__main__":
    run_tests("tool_decode_verify_e2e")
