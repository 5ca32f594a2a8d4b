#!/usr/bin/env python3
"""What the program costs the terminal: bytes written for the first full
frame and for main-menu keys that change nothing, the time from start to
the first full frame and the memory then, beside vim's on the same terminal,
and what the first printout costs.

Runs the binary in a pseudo-terminal of 80x25 with TERM=xterm-256color, and
vim (Debian's vim, with a home of its own, so no one's vimrc) in turns with
it, so that both see the same machine.

    bench/terminal_bench.py [BINARY] [--runs N] [--vim VIM]

BINARY defaults to $KM3712_BINARY, else build/release/km3712.
Targets: at most 32 bytes per key that changes nothing; first frame within
20 ms; start-up no slower than vim's (median) and memory no larger.
"""

import os
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True

from ptyrun import F6, F7, Program, argument_parser, program_path

QUIET = 0.25  # seconds without output that end a burst
KEY_BUDGET = 32
FRAME_BUDGET_MS = 20.0

# xterm-256color with the keypad in application mode, as curses sets it
KEYS = [
    ("x", b"x"),
    ("x again", b"x"),
    ("7", b"7"),
    ("Enter", b"\r"),
    ("Esc", b"\x1b"),
    ("F8", b"\x1b[19~"),
    ("Up", b"\x1bOA"),
    ("Left", b"\x1bOD"),
]
FRAME_END = b"t/m"  # the legend is the last text of the main screen


def resident_kb(pid):
    """The process's resident set now, in kB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def start_vim(vim, home):
    """vim to its first screen; gives (ms to its last byte, kB resident)."""
    run = Program(vim, args=["-i", "NONE"], quiet=QUIET, env={"HOME": home}, other_program=True)
    frame, last = run.burst()
    if last is None:
        run.process.kill()
        run.close()
        sys.exit("vim wrote nothing")
    rss = resident_kb(run.process.pid)
    run.send(b"\x1b:qa!\r")
    run.burst()
    run.close()
    return (last - run.started) * 1000, rss


def print_once(run, name):
    """F6 with a name, a number and yes; gives the ms from the last Enter to
    the main menu drawn again."""
    run.send(F6)
    run.burst(until=b"klant")
    run.send(name + b"\r")
    run.burst(until=b"project")
    run.send(b"12\r")
    run.burst(until=b"J/N")
    sent = run.send(b"\r")
    _, last = run.burst(until=FRAME_END)
    return (last - sent) * 1000 if last else float("nan")


def first_print_cost(binary):
    """What printing a PDF costs the first time (the print program runs)
    against the second time, and the memory after it: printed into a file,
    so no print server is needed."""
    folder = tempfile.mkdtemp(prefix="km3712-bench-print-")
    try:
        run = Program(binary, args=["--printer=" + os.path.join(folder, "uit.pdf"),
                                    "--print-format=pdf"], quiet=QUIET)
        run.burst(until=FRAME_END)
        before = resident_kb(run.process.pid)
        first = print_once(run, b"EERSTE")
        after = resident_kb(run.process.pid)
        second = print_once(run, b"TWEEDE")
        run.send(F7)
        run.burst()
        run.close()
        return first, second, before, after
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("--runs", type=int, default=15, help="start-ups to time, of each")
    parser.add_argument("--vim", default=shutil.which("vim") or "/usr/bin/vim",
                        help="the vim to compare with (Debian package vim)")
    options = parser.parse_args()
    binary = program_path(options.binary)
    vim = options.vim if os.access(options.vim, os.X_OK) else None
    vim_home = tempfile.mkdtemp(prefix="km3712-bench-vim-")

    frame_times = []
    rss = []
    vim_times = []
    vim_rss = []
    for n in range(options.runs):
        if vim:
            ms, kb = start_vim(vim, vim_home)
            vim_times.append(ms)
            vim_rss.append(kb)
        run = Program(binary, quiet=QUIET)
        frame, last = run.burst(until=FRAME_END)
        if FRAME_END not in frame or last is None:
            run.process.kill()
            run.close()
            sys.exit("no main menu on the terminal:\n%r" % frame[-400:])
        frame_times.append((last - run.started) * 1000)
        rss.append(resident_kb(run.process.pid))
        if n < options.runs - 1:
            run.send(F7)
            run.burst()
            run.close()
    shutil.rmtree(vim_home, ignore_errors=True)

    print("first full frame: %d bytes" % len(frame))
    print("start to first frame: median %.1f ms, best %.1f ms, worst %.1f ms over %d runs" % (
        statistics.median(frame_times), min(frame_times), max(frame_times), len(frame_times)))
    print("resident memory at the first frame: median %.1f MB" % (statistics.median(rss) / 1024))
    if vim:
        print("vim, in turns with it: start to first screen median %.1f ms (best %.1f, worst "
              "%.1f), resident %.1f MB" % (
                  statistics.median(vim_times), min(vim_times), max(vim_times),
                  statistics.median(vim_rss) / 1024))
        print("km3712 / vim: start-up %.2fx, memory %.2fx" % (
            statistics.median(frame_times) / statistics.median(vim_times),
            statistics.median(rss) / statistics.median(vim_rss)))
    else:
        print("vim is not installed (Debian package vim): no comparison")

    worst_key = 0
    for name, data in KEYS:
        run.send(data)
        out, _ = run.burst()
        worst_key = max(worst_key, len(out))
        print("key %-8s %4d bytes%s" % (name, len(out), "  %r" % out if out else ""))

    run.send(F7)
    out, _ = run.burst()
    run.close()
    print("F7 (end):     %4d bytes, exit code %d" % (len(out), run.process.returncode))

    first, second, before, after = first_print_cost(binary)
    print("printout as PDF: first %.1f ms (the print program runs), second %.1f ms; "
          "resident %.1f MB before, %.1f MB after" % (first, second, before / 1024, after / 1024))

    median = statistics.median(frame_times)
    print("targets: keys %s (worst %d <= %d bytes), first frame %s (%.1f <= %.0f ms)" % (
        "met" if worst_key <= KEY_BUDGET else "MISSED", worst_key, KEY_BUDGET,
        "met" if median <= FRAME_BUDGET_MS else "MISSED", median, FRAME_BUDGET_MS))
    if vim:
        slower = median > statistics.median(vim_times)
        larger = statistics.median(rss) > statistics.median(vim_rss)
        print("targets beside vim: start-up %s, memory %s" % (
            "MISSED" if slower else "met", "MISSED" if larger else "met"))


if __name__ == "__main__":
    main()
