#!/usr/bin/env python3
"""km3712-tool hex on a full list beside srec_cat turning the same 32 KB
image into Intel HEX; decode and verify of the full image beside srec_cmp
comparing it in two forms; and km3712-tool --version beside /bin/true.

Each is timed as a whole process, start to exit, as a script would run it:
the tool reads the list and the test-channel file, builds every
synthesizer word, writes the HEX file through its temporary file, syncs
and renames it, and prints its summary; srec_cat reads the binary image
and writes the same records, without a sync. The tool's run to standard
output is timed as well, which shows what the sync to disk costs. decode
reads a dump of the full image, decodes every slot and writes the list
through its temporary file, synced; verify reads the list, the test-channel
file and the dump, builds the image and compares the two. Each reads the
dump once as the 32 KB binary a programmer saves and once as the HEX file,
the two files that srec_cmp compares; decode to standard output as well,
without the sync. All take turns within one run, so that a busy machine
slows them alike.

    bench/tool_bench.py [TOOL] [--runs N]

TOOL defaults to $KM3712_TOOL, else build/release/km3712-tool.
Targets: hex's median at most 0.25 of srec_cat's; decode's and verify's at
most 0.5 of srec_cmp's; --version close to /bin/true (the start-up of a plain
C++ program).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True

from hex_bench import image_from_hex, summary, write_full_list

DEFAULT_TOOL = "build/release/km3712-tool"
TARGET_RATIO = 0.25
READ_BACK_TARGET = 0.5


def timed(args, cwd):
    start = time.perf_counter()
    subprocess.run(args, cwd=cwd, check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool", nargs="?", default=os.environ.get("KM3712_TOOL", DEFAULT_TOOL))
    parser.add_argument("--runs", type=int, default=100)
    options = parser.parse_args()
    tool = os.path.abspath(options.tool)
    if not os.access(tool, os.X_OK):
        sys.exit("no program at %s (make build, or name one)" % tool)
    if shutil.which("srec_cat") is None or shutil.which("srec_cmp") is None:
        sys.exit("srec_cat and srec_cmp are needed (package srecord)")

    with tempfile.TemporaryDirectory(prefix="km3712-tool-bench-") as workdir:
        write_full_list(workdir)
        hex_run = [tool, "hex", "full.km3", "-o", "tool.hex"]
        check = subprocess.run(hex_run, cwd=workdir, capture_output=True, text=True)
        if check.returncode != 0:
            sys.exit("km3712-tool hex: status %d: %s" % (check.returncode, check.stderr))
        with open(os.path.join(workdir, "img.bin"), "wb") as f:
            f.write(image_from_hex(os.path.join(workdir, "tool.hex")))
        srec_run = ["srec_cat", "img.bin", "-Binary", "-offset", "0x8000", "-o", "srec.hex",
                    "-Intel", "-Output_Block_Size=16"]
        timed(srec_run, workdir)
        read_back = {
            "decode bin": [tool, "decode", "img.bin", "-o", "back.km3"],
            "decode HEX": [tool, "decode", "tool.hex", "-o", "back.km3"],
            "decode bin -o -": [tool, "decode", "img.bin", "-o", "-"],
            "decode HEX -o -": [tool, "decode", "tool.hex", "-o", "-"],
            "verify bin": [tool, "verify", "full.km3", "img.bin"],
            "verify HEX": [tool, "verify", "full.km3", "tool.hex"],
        }
        cmp_run = ["srec_cmp", "srec.hex", "-Intel", "img.bin", "-Binary", "-offset", "0x8000"]
        for name, run in list(read_back.items()) + [("srec_cmp", cmp_run)]:
            check = subprocess.run(run, cwd=workdir, capture_output=True)
            if check.returncode != 0:
                sys.exit("%s: status %d: %s" % (name, check.returncode, check.stderr.decode()))

        stdout_run = [tool, "hex", "full.km3", "-o", "-"]
        ours, piped, theirs, version, true = [], [], [], [], []
        read_times, compared = {name: [] for name in read_back}, []
        for _ in range(options.runs):
            ours.append(timed(hex_run, workdir))
            piped.append(timed(stdout_run, workdir))
            theirs.append(timed(srec_run, workdir))
            for name, run in read_back.items():
                read_times[name].append(timed(run, workdir))
            compared.append(timed(cmp_run, workdir))
            version.append(timed([tool, "--version"], workdir))
            true.append(timed(["/bin/true"], workdir))

    print("km3712-tool hex, full list to HEX file: %s" % summary(ours))
    print("km3712-tool hex -o - (no file to sync):  %s" % summary(piped))
    print("srec_cat, 32 KB image to Intel HEX:      %s" % summary(theirs))
    ratio = statistics.median(ours) / statistics.median(theirs)
    print("ratio (tool / srec_cat, medians over %d runs): %.2f, target at most %.2f: %s" % (
        options.runs, ratio, TARGET_RATIO, "met" if ratio <= TARGET_RATIO else "MISSED"))
    print("ratio without the file (-o -): %.2f" % (
        statistics.median(piped) / statistics.median(theirs)))
    print("srec_cmp, the image as HEX and binary:  %s" % summary(compared))
    for name, times in read_times.items():
        ratio = statistics.median(times) / statistics.median(compared)
        print("km3712-tool %-16s %s; / srec_cmp %.2f, target at most %.2f: %s" % (
            name + ":", summary(times), ratio, READ_BACK_TARGET,
            "met" if ratio <= READ_BACK_TARGET else "MISSED"))
    print("km3712-tool --version:                  %s" % summary(version))
    print("/bin/true:                              %s" % summary(true))
    print("start-up (--version / true, medians): %.2f" % (
        statistics.median(version) / statistics.median(true)))


if __name__ == "__main__":
    main()
