#!/usr/bin/env python3
"""km3712-tool of another architecture (run through qemu-user) against the
one of this machine: for a set of lists, every command a script runs on
them (hex, bin, export, show, check, decode, print as text) gives the same
bytes on standard output and standard error and the same exit status.

    compare_tool_outputs.py NATIVE_TOOL CROSS_TOOL --emulator qemu-ARCH
                            --sysroot DIR --fixtures tests/fixtures

The lists: the fixtures, one made by import from the fixtures' CSV, lists
of random frequencies in every band (typed as text, made by import), and
lists of random six-byte values, the hardest on the frequency texts."""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

BANDS = [(68, 88), (146, 174), (405, 440), (440, 470)]


def in_band_csv(rng):
    rows = ["kanaal,zenden,ontvangen"]
    for n in range(128):
        low, high = rng.choice(BANDS)
        step = rng.choice([0.005, 0.00625, 0.0125])
        count = int((high - low) / step)
        tx = low + step * rng.randrange(1, count)
        rx = low + step * rng.randrange(1, count)
        rows.append("%d,%.5f,%.5f" % (n, tx, rx))
    return "\n".join(rows) + "\n"


def make_lists(native, fixtures, work):
    rng = random.Random(3712)
    lists = []
    for name in sorted(os.listdir(fixtures)):
        path = os.path.join(fixtures, name)
        if os.path.isfile(path):
            shutil.copy(path, work)
            if name.lower().endswith(".km3") and "TEST" not in name:
                lists.append(name)
    for k, csv in enumerate([open(os.path.join(fixtures, "klantlijst.csv"), "rb").read()] +
                            [in_band_csv(rng).encode() for _ in range(6)]):
        source = os.path.join(work, "bron%d.csv" % k)
        with open(source, "wb") as out:
            out.write(csv)
        name = "band%d.km3" % k
        subprocess.run([native, "import", source, "-o", os.path.join(work, name)],
                       capture_output=True)
        if os.path.exists(os.path.join(work, name)):
            lists.append(name)
    for k in range(6):
        name = "ruis%d.km3" % k
        with open(os.path.join(work, name), "wb") as out:
            out.write(bytes(rng.randrange(256) for _ in range(128 * 12)))
        lists.append(name)
    return lists


def commands(lists):
    for name in lists:
        base = name[:-4]
        yield ["hex", name, "-o", base + ".hex"]
        yield ["hex", name, "-o", "-"]
        yield ["hex", name, "--format=bin", "-o", "-"]
        yield ["export", name, "-o", "-"]
        yield ["export", name, "--chirp", "-o", "-"]
        yield ["show", name, "--all"]
        yield ["check", name]
        yield ["decode", base + ".hex", "-o", "-"]
        yield ["print", name, "--format=tekst", "--datum=02/01/2027", "--klant=KLANT",
               "--project=12345", "-o", "-"]


def run(prefix, args, cwd):
    done = subprocess.run(prefix + args, cwd=cwd, capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("native")
    parser.add_argument("cross")
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--sysroot", required=True)
    parser.add_argument("--fixtures", required=True)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="km3712-arch-") as scratch:
        here = os.path.join(scratch, "hier")
        there = os.path.join(scratch, "daar")
        os.mkdir(here)
        lists = make_lists(options.native, options.fixtures, here)
        shutil.copytree(here, there)
        cross = [options.emulator, "-L", options.sysroot, options.cross]
        same = different = 0
        for args in commands(lists):
            ours = run([options.native], args, here)
            theirs = run(cross, args, there)
            if ours == theirs:
                same += 1
                continue
            different += 1
            what = [part for part, a, b in zip(("status", "stdout", "stderr"), ours, theirs) if a != b]
            print("VERSCHIL km3712-tool %s: %s" % (" ".join(args), ", ".join(what)))
            if "stderr" in what:
                print("  hier: %r\n  daar: %r" % (ours[2][:300], theirs[2][:300]))
        # The files written (the HEX files that decode read) as well.
        for name in sorted(os.listdir(here)):
            a, b = os.path.join(here, name), os.path.join(there, name)
            if not os.path.exists(b) or open(a, "rb").read() != open(b, "rb").read():
                different += 1
                print("VERSCHIL bestand %s" % name)
        print("%d lijsten, %d opdrachten gelijk, %d verschillend" % (len(lists), same, different))
        return 0 if different == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
