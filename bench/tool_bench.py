#!/usr/bin/env python3
"""km3712-tool against its peers: every command a script runs on a full list
or its image, timed as a whole process (start to exit) beside the program
that does the same work on the same 32 KB image, each row with its target
and whether it is met.

Rows, each a ratio of medians:

  hex -o -            the HEX text on standard output, beside srec_cat
                      turning the binary image into Intel HEX on its output
  hex -o FILE         the HEX file, written through its temporary file,
                      synced and renamed, beside srec_cat writing the file
                      and then `sync` of that file and its folder (the same
                      durability); and how far it lies above `-o -`, beside
                      what our two syncs (file, folder) cost, measured here
                      on a file of the same size in the same folder,
                      written as the tool writes it
  hex --format=srec   the S-records on standard output, beside srec_cat
                      turning the binary image into S-records on its output
  --version           beside /bin/true
  export              plain and --chirp, on standard output, beside srec_cat
                      on its output
  decode, verify      of the image as HEX and as binary, beside srec_cmp
                      comparing those two files
  diff                of two full lists one channel apart, and of their two
                      HEX dumps, beside srec_cmp comparing those two dumps
  check               of 1,000 lists in one run, beside 1,000 times the
                      median of one srec_cat run
  folder of 1,000     hex -o FILE in a folder of 1,000 lists, beside the
                      same in a folder that holds only the list and its
                      test-channel file
  --out-dir           peak memory (the child's maximum resident set, read by
                      GNU time) and time per list at 1, 10, 100 and 1,000
                      lists

The timed runs take turns within one round, so that a busy machine slows
them alike; --runs rounds. The --out-dir batches write and sync a file per
list, so they are timed --batch-runs times each, after the rounds, and
measured once more for their memory.

    bench/tool_bench.py [TOOL] [--runs N] [--batch-runs N] [--dir DIR]

TOOL defaults to $KM3712_TOOL, else build/release/km3712-tool. The work
folder is made under DIR (default: the system's temporary folder); the sync
rows mean something only on a disk, not on a tmpfs.
"""

import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True

from hex_bench import image_from_hex, write_full_list

DEFAULT_TOOL = "build/release/km3712-tool"
BATCH_SIZES = (1, 10, 100, 1000)
CROWD = 1000  # lists in the crowded folder and in the check row
MEMORY_TARGET_MB = 8.0
# Time per list at the largest batch at most this much above that at 100
# lists: linear, with room for noise.
LINEAR_SLACK = 1.25


def timed(args, cwd):
    start = time.perf_counter()
    subprocess.run(args, cwd=cwd, check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def timed_all(runs, cwd):
    """One span over commands run one after the other (a peer and its sync)."""
    start = time.perf_counter()
    for args in runs:
        subprocess.run(args, cwd=cwd, check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def peak_mb(args, cwd):
    """The child's peak resident set in MB, as GNU time reads it from wait4:
    a child of this interpreter would count the interpreter's own pages,
    which it shares until its exec."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + args, cwd=cwd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit("%s: status %d: %s" % (" ".join(args[:2]), done.returncode,
                                            done.stderr.decode(errors="replace")))
        return int(report.read().split()[-1]) / 1024.0


LIBC = ctypes.CDLL(None, use_errno=True)
AT_FDCWD = -100
AT_SYMLINK_FOLLOW = 0x400


def sync_cost(folder, data):
    """What the tool's two syncs cost, on a file written as it writes one:
    a nameless file in the folder (O_TMPFILE), the data, fdatasync, a link
    to a hidden name, a rename into place, fsync of the folder. Gives the two
    syncs' time and that of the rest (the write, link and rename)."""
    start = time.perf_counter()
    fd = os.open(folder, os.O_RDWR | os.O_TMPFILE, 0o644)
    temporary = os.path.join(folder, ".probe.tmp")
    try:
        os.write(fd, data)
        synced = time.perf_counter()
        os.fdatasync(fd)
        syncs = time.perf_counter() - synced
        if LIBC.linkat(AT_FDCWD, b"/proc/self/fd/%d" % fd, AT_FDCWD, os.fsencode(temporary),
                       AT_SYMLINK_FOLLOW) != 0:
            sys.exit("linkat: %s" % os.strerror(ctypes.get_errno()))
    finally:
        os.close(fd)
    os.rename(temporary, os.path.join(folder, "probe.hex"))
    dirfd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        synced = time.perf_counter()
        os.fsync(dirfd)
        syncs += time.perf_counter() - synced
    finally:
        os.close(dirfd)
    return syncs, time.perf_counter() - start - syncs


def must_run(name, args, cwd, statuses=(0,)):
    done = subprocess.run(args, cwd=cwd, capture_output=True)
    if done.returncode not in statuses:
        sys.exit("%s: status %d: %s" % (name, done.returncode, done.stderr.decode(errors="replace")))


def verdict(ok):
    return "met" if ok else "missed"


def ms(seconds):
    return seconds * 1000


class Rows:
    """Prints the table: what, ours, peer, ratio, target, met/missed."""

    def __init__(self):
        self.missed = []
        print("%-34s %9s %9s %7s  %-8s %s" % ("row", "ours ms", "peer ms", "ratio", "target",
                                              "verdict"))

    def ratio(self, name, ours, peer, target, note=""):
        ours_m, peer_m = statistics.median(ours), statistics.median(peer)
        ratio = ours_m / peer_m
        ok = ratio <= target
        if not ok:
            self.missed.append(name)
        print("%-34s %9.3f %9.3f %7.3f  <= %-5.2f %s%s" % (name, ms(ours_m), ms(peer_m), ratio,
                                                           target, verdict(ok), note))
        return ratio

    def line(self, name, ok, text):
        if not ok:
            self.missed.append(name)
        print("%-34s %s: %s" % (name, text, verdict(ok)))


def make_folder(path, list_bytes, test_bytes, others):
    os.makedirs(path)
    with open(os.path.join(path, "full.km3"), "wb") as f:
        f.write(list_bytes)
    with open(os.path.join(path, "VHF2TEST.KM3"), "wb") as f:
        f.write(test_bytes)
    for n in range(others):
        with open(os.path.join(path, "lijst%04d.km3" % n), "wb") as f:
            f.write(list_bytes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool", nargs="?", default=os.environ.get("KM3712_TOOL", DEFAULT_TOOL))
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--batch-runs", type=int, default=3)
    parser.add_argument("--dir", default=None)
    options = parser.parse_args()
    tool = os.path.abspath(options.tool)
    if not os.access(tool, os.X_OK):
        sys.exit("no program at %s (make build, or name one)" % tool)
    for peer in ("srec_cat", "srec_cmp", "sync", "/usr/bin/time"):
        if shutil.which(peer) is None:
            sys.exit("%s is needed (srec_cat and srec_cmp: package srecord; time: package time)"
                     % peer)

    with tempfile.TemporaryDirectory(prefix="km3712-tool-bench-", dir=options.dir) as workdir:
        write_full_list(workdir)
        with open(os.path.join(workdir, "full.km3"), "rb") as f:
            list_bytes = f.read()
        with open(os.path.join(workdir, "VHF2TEST.KM3"), "rb") as f:
            test_bytes = f.read()
        must_run("hex", [tool, "hex", "full.km3", "-o", "tool.hex"], workdir)
        with open(os.path.join(workdir, "tool.hex"), "rb") as f:
            hex_bytes = f.read()
        with open(os.path.join(workdir, "img.bin"), "wb") as f:
            f.write(image_from_hex(os.path.join(workdir, "tool.hex")))
        srec_args = ["srec_cat", "img.bin", "-Binary", "-offset", "0x8000", "-o"]
        srec_tail = ["-Intel", "-Output_Block_Size=16"]
        srec_file = srec_args + ["srec.hex"] + srec_tail
        must_run("srec_cat", srec_file, workdir)
        # The list once more with channel 5 sending on channel 7's frequency:
        # two versions of one list, and their images, with the end record
        # that srec_cmp reads.
        with open(os.path.join(workdir, "full2.km3"), "wb") as f:
            f.write(list_bytes[:60] + list_bytes[84:90] + list_bytes[66:])
        for name in ("full", "full2"):
            must_run("hex", [tool, "hex", name + ".km3", "--end-record=standaard", "-o",
                             name + ".hex"], workdir)

        empty = os.path.join(workdir, "leeg")
        crowded = os.path.join(workdir, "vol")
        make_folder(empty, list_bytes, test_bytes, 0)
        make_folder(crowded, list_bytes, test_bytes, CROWD)
        lists = os.path.join(workdir, "lijsten")
        os.makedirs(lists)
        names = []
        for n in range(max(BATCH_SIZES)):
            names.append("l%04d.km3" % n)
            with open(os.path.join(lists, names[-1]), "wb") as f:
                f.write(list_bytes)
        shutil.copy(os.path.join(workdir, "VHF2TEST.KM3"), lists)

        # name: (command, folder); every one takes its turn in each round.
        runs = {
            "hex -o -": [tool, "hex", "full.km3", "-o", "-"],
            "hex -o FILE": [tool, "hex", "full.km3", "-o", "tool.hex"],
            "srec_cat -o -": srec_args + ["-"] + srec_tail,
            "hex --format=srec": [tool, "hex", "full.km3", "--format=srec", "-o", "-"],
            "srec_cat -motorola": srec_args + ["-", "-Motorola"],
            "--version": [tool, "--version"],
            "/bin/true": ["/bin/true"],
            "export": [tool, "export", "full.km3", "-o", "-"],
            "export --chirp": [tool, "export", "full.km3", "-o", "-", "--chirp"],
            "decode HEX -o -": [tool, "decode", "tool.hex", "-o", "-"],
            "verify HEX": [tool, "verify", "full.km3", "tool.hex"],
            "decode bin -o -": [tool, "decode", "img.bin", "-o", "-"],
            "verify bin": [tool, "verify", "full.km3", "img.bin"],
            "srec_cmp": ["srec_cmp", "srec.hex", "-Intel", "img.bin", "-Binary", "-offset",
                         "0x8000"],
        }
        # Each differs: the status is 1 for diff, 2 for srec_cmp.
        differing = {
            "diff lists": [tool, "diff", "full.km3", "full2.km3"],
            "diff HEX": [tool, "diff", "full.hex", "full2.hex"],
            "srec_cmp two HEX": ["srec_cmp", "full.hex", "-Intel", "full2.hex", "-Intel"],
        }
        for name, args in differing.items():
            must_run(name, args, workdir, statuses=(1, 2))
        folders = {name: workdir for name in runs}
        folders.update({name: workdir for name in differing})
        runs["hex in 1,000"] = [tool, "hex", "full.km3", "-o", "KM3712.hex"]
        folders["hex in 1,000"] = crowded
        runs["hex in empty"] = [tool, "hex", "full.km3", "-o", "KM3712.hex"]
        folders["hex in empty"] = empty
        runs["check 1,000"] = [tool, "check"] + names
        folders["check 1,000"] = lists
        for name, args in runs.items():
            must_run(name, args, folders[name])
        runs.update(differing)

        times = {name: [] for name in runs}
        times["srec_cat file + sync"] = []
        times["our two syncs"] = []
        times["the file's write, link, rename"] = []
        for _ in range(options.runs):
            for name, args in runs.items():
                times[name].append(timed(args, folders[name]))
            times["srec_cat file + sync"].append(
                timed_all([srec_file, ["sync", "srec.hex", "."]], workdir))
            syncs, rest = sync_cost(workdir, hex_bytes)
            times["our two syncs"].append(syncs)
            times["the file's write, link, rename"].append(rest)

        batches = {}
        out = os.path.join(workdir, "uit")
        for size in BATCH_SIZES:
            args = [tool, "hex"] + names[:size] + ["--out-dir=" + out]
            spans = []
            for run in range(options.batch_runs + 1):
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                if run == 0:
                    peak = peak_mb(args, lists)
                else:
                    spans.append(timed(args, lists))
            batches[size] = (statistics.median(spans), peak)

    t = {name: statistics.median(values) for name, values in times.items()}
    print("km3712-tool: %s; %d rounds, medians; --out-dir %d runs each" % (
        tool, options.runs, options.batch_runs))
    rows = Rows()
    rows.ratio("hex FULL -o -  / srec_cat", times["hex -o -"], times["srec_cat -o -"], 0.20)
    rows.ratio("hex FULL -o FILE / srec_cat+sync", times["hex -o FILE"],
               times["srec_cat file + sync"], 0.30)
    above = t["hex -o FILE"] - t["hex -o -"]
    rest = t["the file's write, link, rename"]
    rows.line("hex -o FILE above -o -", above <= t["our two syncs"],
              "%.3f ms above, our two syncs %.3f ms, target above <= syncs (the file's own"
              " write, link and rename %.3f ms; above both: %+.3f ms)" % (
                  ms(above), ms(t["our two syncs"]), ms(rest),
                  ms(above - t["our two syncs"] - rest)))
    rows.ratio("hex --format=srec / srec_cat", times["hex --format=srec"],
               times["srec_cat -motorola"], 0.30)
    rows.ratio("--version / /bin/true", times["--version"], times["/bin/true"], 1.15)
    rows.ratio("export FULL / srec_cat", times["export"], times["srec_cat -o -"], 0.25)
    rows.ratio("export --chirp / srec_cat", times["export --chirp"], times["srec_cat -o -"], 0.25)
    for name, target in (("decode HEX -o -", 0.35), ("verify HEX", 0.35),
                         ("decode bin -o -", 0.25), ("verify bin", 0.25)):
        rows.ratio(name + " / srec_cmp", times[name], times["srec_cmp"], target)
    for name in ("diff lists", "diff HEX"):
        rows.ratio(name + " / srec_cmp", times[name], times["srec_cmp two HEX"], 0.35)
    check_peer = [s * CROWD for s in times["srec_cat -o -"]]
    rows.ratio("check 1,000 / 1,000 x srec_cat", times["check 1,000"], check_peer, 0.04,
               " (kept: 0.04 before)")
    rows.ratio("hex -o FILE, 1,000 files / empty", times["hex in 1,000"], times["hex in empty"],
               1.05)
    for size in BATCH_SIZES:
        span, peak = batches[size]
        rows.line("hex --out-dir, %d lists" % size, peak <= MEMORY_TARGET_MB,
                  "peak %.1f MB (target <= %.0f MB), %.2f ms, %.3f ms per list" % (
                      peak, MEMORY_TARGET_MB, ms(span), ms(span) / size))
    largest, middle = BATCH_SIZES[-1], BATCH_SIZES[-2]
    growth = (batches[largest][0] / largest) / (batches[middle][0] / middle)
    rows.line("hex --out-dir time linear", growth <= LINEAR_SLACK,
              "per list at %d / at %d lists: %.2f (target <= %.2f)" % (
                  largest, middle, growth, LINEAR_SLACK))
    print("peers: srec_cat %.3f ms (-o -), %.3f ms (file + sync); srec_cmp %.3f ms; /bin/true"
          " %.3f ms" % (ms(t["srec_cat -o -"]), ms(t["srec_cat file + sync"]), ms(t["srec_cmp"]),
                        ms(t["/bin/true"])))
    print("missed: %s" % (", ".join(rows.missed) if rows.missed else "none"))


if __name__ == "__main__":
    main()
