#!/usr/bin/env python3
"""The time to build the EPROM image of a full list (128 channels, 256
frequencies) and write it as KM3712.hex, beside srec_cat turning the same
32 KB image into Intel HEX with 16-byte records.

The program runs in a pseudo-terminal of 80x25 (TERM=xterm-256color) with a
script of keys: F3 loads the full list, then F5 and F1 are typed together
and the clock runs until KM3712.hex appears, which it does only once the
file is complete, flushed and renamed into place. That span holds the key
decoding, the whole image (every synthesizer word and the test channels),
the output menu's frame, the 2049 records and their dots. srec_cat is timed
as a whole process, start to exit, on the image read back from that file.

    bench/hex_bench.py [BINARY] [--runs N]

BINARY defaults to $KM3712_BINARY, else build/release/km3712.
Target: faster than srec_cat (ratio below 1).
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True

import ptyrun
from ptyrun import ESC, F1, F3, F5, F7, argument_parser, program_path

# The six-byte real as the tests make it: one model of it for tests and benches.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from tool_case import real6  # noqa: E402

QUIET = 0.25  # seconds without output after which the program waits for a key


def list_bytes(pairs):
    return b"".join(real6(tx) + real6(rx) for tx, rx in pairs)


def full_list():
    """128 channels in the 150 MHz band, each direction on its own 12.5 kHz
    raster, so that every frequency has a synthesizer setting."""
    return [("%.4f" % (150 + 0.0125 * n), "%.4f" % (160 + 0.0125 * n)) for n in range(128)]


def write_full_list(workdir):
    """full.km3 and, so that every slot of the image is computed, 128 test
    channels in VHF2TEST.KM3."""
    with open(os.path.join(workdir, "full.km3"), "wb") as f:
        f.write(list_bytes(full_list()))
    with open(os.path.join(workdir, "VHF2TEST.KM3"), "wb") as f:
        f.write(list_bytes([("%.4f" % (146 + 0.025 * t), "%.4f" % (156 + 0.025 * t))
                            for t in range(128)]))


class Program(ptyrun.Program):
    """The binary in a pty; a thread drains its output so it never blocks."""

    def __init__(self, binary, workdir):
        super().__init__(binary, cwd=workdir)
        self.output = bytearray()
        self.mark = 0
        self.last_output = time.monotonic()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        while (chunk := self.read_chunk()) is not None:
            with self.lock:
                self.output += chunk
                self.last_output = time.monotonic()

    def quiet(self, timeout=10.0):
        """Waits until the program has written something since the last
        call and then nothing for QUIET seconds: it waits for a key. Keys
        typed before its first frame could be lost as the terminal is set up."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                idle = time.monotonic() - self.last_output
                wrote = len(self.output) > self.mark
            if wrote and idle >= QUIET:
                with self.lock:
                    self.mark = len(self.output)
                return
            time.sleep(0.01)
        raise RuntimeError("the program wrote nothing, or keeps writing")

    def seen(self, text):
        with self.lock:
            return text in self.output

    def close(self):
        super().close()
        self.reader.join(timeout=1)


def time_hex_file(binary, workdir):
    """Seconds from typing F5 F1 to a complete KM3712.hex, in one run."""
    target = os.path.join(workdir, "KM3712.hex")
    if os.path.exists(target):
        os.remove(target)
    program = Program(binary, workdir)
    try:
        program.quiet()
        program.send(F3)
        program.quiet()
        program.send(b"full\r")
        program.quiet()
        if not program.seen(b"geladen"):
            raise RuntimeError("F3 did not load the list")
        program.send(ESC)
        program.quiet()
        start = time.perf_counter()
        program.send(F5 + F1)
        while not os.path.exists(target):
            if program.process.poll() is not None or time.perf_counter() - start > 30:
                raise RuntimeError("no KM3712.hex")
            time.sleep(0.0001)
        took = time.perf_counter() - start
        program.quiet()
        for text in (b"niet beschikbaar", b"geen instelling", b"kan niet"):
            if program.seen(text):
                raise RuntimeError("a message slowed the run: %r" % text)
        program.send(F7)
    finally:
        program.close()
    return took


def image_from_hex(path):
    image = bytearray(b"\xff" * 0x8000)
    with open(path, "rb") as f:
        for line in f.read().split(b"\r\n"):
            if not line.startswith(b":10"):
                continue
            data = bytes.fromhex(line[1:].decode("ascii"))
            address = (data[1] << 8) | data[2]
            image[address - 0x8000:address - 0x7FF0] = data[4:20]
    return bytes(image)


def time_srec_cat(workdir):
    start = time.perf_counter()
    subprocess.run(["srec_cat", "img.bin", "-Binary", "-offset", "0x8000", "-o", "out.hex",
                    "-Intel", "-Output_Block_Size=16"], cwd=workdir, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def summary(seconds):
    ms = [s * 1000 for s in seconds]
    return "median %.2f ms, best %.2f ms, worst %.2f ms" % (statistics.median(ms), min(ms), max(ms))


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("--runs", type=int, default=20)
    options = parser.parse_args()
    binary = program_path(options.binary)
    if shutil.which("srec_cat") is None:
        sys.exit("srec_cat is needed (package srecord)")

    with tempfile.TemporaryDirectory(prefix="km3712-hex-bench-") as workdir:
        write_full_list(workdir)

        # A first run, not counted, warms the caches and gives the image; then
        # the two take turns, so that a busy machine slows both alike.
        time_hex_file(binary, workdir)
        with open(os.path.join(workdir, "img.bin"), "wb") as f:
            f.write(image_from_hex(os.path.join(workdir, "KM3712.hex")))
        time_srec_cat(workdir)
        ours, theirs = [], []
        for _ in range(options.runs):
            ours.append(time_hex_file(binary, workdir))
            theirs.append(time_srec_cat(workdir))
        size = os.path.getsize(os.path.join(workdir, "KM3712.hex"))

    print("image of 256 frequencies + HEX file (%d bytes): %s" % (size, summary(ours)))
    print("srec_cat, 32 KB image to Intel HEX:            %s" % summary(theirs))
    ratio = statistics.median(ours) / statistics.median(theirs)
    print("ratio (program / srec_cat, medians over %d runs): %.2f, target %s" % (
        options.runs, ratio, "met" if ratio < 1 else "MISSED"))


if __name__ == "__main__":
    main()
