#!/usr/bin/env python3
"""What the program costs the terminal: bytes written for the first full
frame and for main-menu keys that change nothing, and the time from start to
the first full frame.

Runs the binary in a pseudo-terminal of 80x25 with TERM=xterm-256color.

    bench/terminal_bench.py [BINARY] [--runs N]

BINARY defaults to $KM3712_BINARY, else build/release/km3712.
Targets: at most 32 bytes per key that changes nothing; first frame within
20 ms.
"""

import statistics
import sys

sys.dont_write_bytecode = True

from ptyrun import F7, Program, argument_parser, program_path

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


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("--runs", type=int, default=5, help="start-ups to time")
    options = parser.parse_args()
    binary = program_path(options.binary)

    frame_times = []
    for n in range(options.runs):
        run = Program(binary, quiet=QUIET)
        frame, last = run.burst(until=FRAME_END)
        if FRAME_END not in frame or last is None:
            run.process.kill()
            run.close()
            sys.exit("no main menu on the terminal:\n%r" % frame[-400:])
        frame_times.append((last - run.started) * 1000)
        if n < options.runs - 1:
            run.send(F7)
            run.burst()
            run.close()

    print("first full frame: %d bytes" % len(frame))
    print("start to first frame: median %.1f ms, best %.1f ms, worst %.1f ms over %d runs" % (
        statistics.median(frame_times), min(frame_times), max(frame_times), len(frame_times)))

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

    median = statistics.median(frame_times)
    print("targets: keys %s (worst %d <= %d bytes), first frame %s (%.1f <= %.0f ms)" % (
        "met" if worst_key <= KEY_BUDGET else "MISSED", worst_key, KEY_BUDGET,
        "met" if median <= FRAME_BUDGET_MS else "MISSED", median, FRAME_BUDGET_MS))


if __name__ == "__main__":
    main()
