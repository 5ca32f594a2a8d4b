#!/usr/bin/env python3
"""Round trips of the tool over many random lists, with counts:

  export -> import   every list comes back byte for byte;
  hex -> decode -> hex   the image of the decoded list is the image itself,
                 test slots included (the three test-channel files in the
                 folder), or decode says why it cannot be.

Two sets of lists: "in band", one band per direction as the entry screen
keeps them, every value a random six-byte value inside the band (on no
raster at all, as a list file can hold them); and "/S", texts of at most 8
characters as typed with the band check off: anywhere from 0 to 1000 MHz,
near the edges of the offset rules and the bands (99.999, 439.998), and
outside the bands on a raster (378.3).

    bench/round_trips.py [TOOL] [--values N] [--typed N] [--jobs N]

TOOL defaults to $KM3712_TOOL, else build/release/km3712-tool. N values are
spread over lists of 128 channels, two values each (default 1,000,000 in
band and 100,000 typed).
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
# The six-byte real as the tests make it: one model of it for tests and benches.
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from tool_case import real6  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
TEST_FILES = ["VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"]
BANDS = [(68, 88), (146, 174), (405, 440), (440, 470)]
EDGES = [68, 88, 100, 146, 174, 200, 300, 400, 405, 440, 470]
# What decode says where the list it writes cannot give the image back.
CANNOT = ("ander EPROM", "onleesbaar", "woord wijkt af", "gewist")


def list_file(pairs):
    data = bytearray(1536)
    for n, (tx, rx) in pairs.items():
        data[12 * n:12 * n + 6] = tx
        data[12 * n + 6:12 * n + 12] = rx
    return bytes(data)


def in_band_list(rng):
    """Every channel in use, both directions, one band each."""
    bands = [rng.randrange(4), rng.randrange(4)]
    pairs = {}
    for n in range(128):
        values = []
        for band in bands:
            low, high = BANDS[band]
            values.append(real6(Fraction(low) + (high - low) * Fraction(rng.random())))
        pairs[n] = tuple(values)
    return list_file(pairs), bands[0]


def typed_text(rng):
    kind = rng.randrange(3)
    if kind == 0:  # anywhere, as typed
        text = "%.*f" % (rng.randrange(6), rng.uniform(0, 1000))
    elif kind == 1:  # within 5 kHz of an edge of a rule or a band
        text = "%.3f" % (rng.choice(EDGES) + rng.randrange(-5, 6) / 1000)
    else:  # on a raster outside the bands
        step = rng.choice([Fraction(5, 1000), Fraction(25, 4000)])
        x = rng.randrange(int(Fraction(1000) / step)) * step
        text = "%.5f" % x
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text[:8].rstrip(".") or "0"


def typed_list(rng):
    pairs = {}
    for n in range(128):
        pairs[n] = tuple(real6(Fraction(typed_text(rng))) if rng.random() < 0.9 else bytes(6)
                         for _ in range(2))
    return list_file(pairs), None


def run(tool, folder, *args):
    return subprocess.run([tool, *args], cwd=folder, capture_output=True, timeout=120)


def one_list(tool, data, tx_band, index):
    """Both round trips of one list, in a folder of its own."""
    folder = tempfile.mkdtemp(prefix="km3712-round-")
    try:
        for name in TEST_FILES:
            shutil.copy(os.path.join(FIXTURES, name), folder)
        with open(os.path.join(folder, "l.km3"), "wb") as f:
            f.write(data)
        outcome = {}  # counts of what came back

        exported = run(tool, folder, "export", "l.km3", "-o", "l.csv")
        imported = run(tool, folder, "import", "l.csv", "-o", "i.km3")
        if exported.returncode not in (0, 1) or imported.returncode not in (0, 1):
            outcome["value not exported"] = 256
        else:
            with open(os.path.join(folder, "i.km3"), "rb") as f:
                back = f.read()
            # A value no text reads back to is written exactly, and export says so.
            unsaid = exported.stderr.decode().splitlines()
            for k in range(256):
                if back[6 * k:6 * k + 6] == data[6 * k:6 * k + 6]:
                    key = "value same"
                else:
                    said = any("kanaal %d %s: geen tekst leest terug" %
                               (k // 2, "ontvangen" if k % 2 else "zenden") in line
                               for line in unsaid)
                    key = "value differs, said so" if said else "value differs, not said"
                outcome[key] = outcome.get(key, 0) + 1

        run(tool, folder, "hex", "l.km3", "--format=bin", "-o", "l.bin")
        decoded = run(tool, folder, "decode", "l.bin", "-o", "d.km3")
        report = decoded.stderr.decode()
        if decoded.returncode == 1 and "--zend-band=" in report and "kies met" in report:
            band = "%d-%d" % BANDS[tx_band] if tx_band in (2, 3) else "440-470"
            decoded = run(tool, folder, "decode", "l.bin", "-o", "d.km3", "--zend-band=" + band)
            report = decoded.stderr.decode()
        if decoded.returncode not in (0, 1):
            outcome["not decoded"] = 256
            return outcome
        run(tool, folder, "hex", "d.km3", "--format=bin", "-o", "d.bin")
        with open(os.path.join(folder, "l.bin"), "rb") as a, \
                open(os.path.join(folder, "d.bin"), "rb") as b:
            image, again = a.read(), b.read()
        lines = report.splitlines()
        faults = 0
        # Each channel slot, then each direction's test slots.
        for receive in (False, True):
            direction = "ontvangen" if receive else "zenden"
            for n in range(128):
                offset = 8 * n + (0x400 if receive else 0)
                if image[offset:offset + 8] == again[offset:offset + 8]:
                    key = "slot same"
                else:
                    said = [word for line in lines if ("kanaal %d %s" % (n, direction)) in line
                            for word in CANNOT if word in line]
                    key = "slot differs, said: " + said[0] if said else "slot differs, not said"
                    faults += not said
                outcome[key] = outcome.get(key, 0) + 1
            area = slice(0x1000 + (0x400 if receive else 0), 0x1400 + (0x400 if receive else 0))
            if image[area] == again[area]:
                key = "test slots same"
            else:
                said = any(("testkanalen %s" % direction) in line and "ander EPROM" in line
                           for line in lines)
                key = "test slots differ, said so" if said else "test slots differ, not said"
                faults += not said
            outcome[key] = outcome.get(key, 0) + 1
        if faults:
            kept = os.path.join(tempfile.gettempdir(), "km3712-round-fault-%d.km3" % index)
            shutil.copy(os.path.join(folder, "l.km3"), kept)
            outcome["kept"] = kept
        return outcome
    finally:
        shutil.rmtree(folder, True)


def run_set(tool, name, make, values, jobs, seed):
    rng = random.Random(seed)
    lists = [make(rng) for _ in range((values + 255) // 256)]
    start = time.monotonic()
    counts = {}
    kept = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for outcome in pool.map(lambda a: one_list(tool, a[1][0], a[1][1], a[0]),
                                enumerate(lists)):
            for key, count in outcome.items():
                if key == "kept":
                    kept.append(count)
                else:
                    counts[key] = counts.get(key, 0) + count
    seconds = time.monotonic() - start
    print("%s: %d lists, %d values, %.0f s" % (name, len(lists), 256 * len(lists), seconds))
    for key, count in sorted(counts.items()):
        what = ("export -> import: " if key.startswith("value") else "hex -> decode -> hex: ") + key
        print("  %-52s %8d" % (what, count))
    for path in kept[:10]:
        print("  kept: " + path)
    return not kept and counts.get("value differs, not said", 0) == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool", nargs="?", default=os.environ.get(
        "KM3712_TOOL", os.path.join(HERE, "..", "build", "release", "km3712-tool")))
    parser.add_argument("--values", type=int, default=1000000)
    parser.add_argument("--typed", type=int, default=100000)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    args.tool = os.path.abspath(args.tool)
    good = run_set(args.tool, "in band", in_band_list, args.values, args.jobs, 3712)
    good = run_set(args.tool, "/S", typed_list, args.typed, args.jobs, 28) and good
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
