"""What the tool's end-to-end files share: list bytes made from decimal texts
as the entry field stores them, images read back from HEX text, the sums, and
a test case that runs the tool in a scratch folder of fixtures."""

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

from harness import fixture_path, tool_path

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

    def run_tool(self, *args, limit=None, stdout=subprocess.PIPE, stdin=None, input=None):
        def set_limit():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        return subprocess.run([tool_path(), *args], cwd=self.dir, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=60, preexec_fn=set_limit,
                              stdin=stdin, input=input)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
