#!/usr/bin/env python3
"""What one digit typed into an entry field costs the terminal: the bytes
written and the time from the key to the end of the next frame.

Runs the binary in a pseudo-terminal of 80x25 with TERM=xterm-256color, opens
the entry screen with F1 and types digits over the transmit field of channel
0: seven at a time (the eighth would leave the field), then Left back to its
first place, with a different digit each round so that every digit changes a
cell.

    bench/entry_bench.py [BINARY] [--rounds N]

BINARY defaults to $KM3712_BINARY, else build/release/km3712.
Targets: at most 80 bytes per digit; the frame within 2 ms.
"""

import statistics
import sys

sys.dont_write_bytecode = True

from ptyrun import END, F1, F7, LEFT, Program, argument_parser, program_path

QUIET = 0.1  # seconds without output that end a burst
BYTE_BUDGET = 80
FRAME_BUDGET_MS = 2.0
DIGITS_PER_ROUND = 7


def measure(binary, rounds):
    program = Program(binary, quiet=QUIET)
    sizes, times = [], []
    try:
        program.burst(until=b"t/m")
        program.send(F1)
        program.burst(until=b"Rx-frequentie")
        for r in range(rounds):
            digit = str(r % 9 + 1).encode()
            for _ in range(DIGITS_PER_ROUND):
                sent = program.send(digit)
                data, last = program.burst()
                if last is None:
                    raise RuntimeError("no frame after a digit")
                sizes.append(len(data))
                times.append((last - sent) * 1000.0)
            for _ in range(DIGITS_PER_ROUND):
                program.send(LEFT)
                program.burst()
        program.send(END)
        program.burst(until=b"t/m")
        program.send(F7)
        program.burst()
    finally:
        program.close()
    return sizes, times


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("--rounds", type=int, default=6)
    args = parser.parse_args()

    sizes, times = measure(program_path(args.binary), args.rounds)
    print("digits typed:        %d" % len(sizes))
    print("bytes per digit:     median %d, max %d (target <= %d)"
          % (statistics.median(sizes), max(sizes), BYTE_BUDGET))
    p95 = sorted(times)[int(0.95 * (len(times) - 1))]
    print("ms to the frame:     median %.3f, 95%% %.3f, max %.3f (target <= %.1f)"
          % (statistics.median(times), p95, max(times), FRAME_BUDGET_MS))
    ok = max(sizes) <= BYTE_BUDGET and statistics.median(times) <= FRAME_BUDGET_MS
    print("within the targets" if ok else "OUTSIDE the targets")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
