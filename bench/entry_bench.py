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

import argparse
import fcntl
import os
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

QUIET = 0.1  # seconds without output that end a burst
BYTE_BUDGET = 80
FRAME_BUDGET_MS = 2.0

F1 = b"\x1bOP"
F7 = b"\x1b[18~"
LEFT = b"\x1bOD"
END = b"\x1bOF"
DIGITS_PER_ROUND = 7


class Program:
    """The binary on the slave side of a pty of 80x25."""

    def __init__(self, binary):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        env.update(TERM="xterm-256color", LANG="C.UTF-8")
        self.workdir = tempfile.TemporaryDirectory(prefix="km3712-bench-")
        self.process = subprocess.Popen(
            [binary], stdin=slave, stdout=slave, stderr=slave, cwd=self.workdir.name, env=env,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)

    def burst(self, until=None, timeout=5.0):
        """Output until `until` has shown (if given) and QUIET seconds of
        silence follow; gives the bytes and the time of the last one."""
        data = bytearray()
        last = None
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([self.master], [], [], QUIET)
            if not ready:
                if until is None or until in data:
                    break
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
            last = time.perf_counter()
        return bytes(data), last

    def send(self, data):
        os.write(self.master, data)
        return time.perf_counter()

    def close(self):
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        self.workdir.cleanup()


def measure(binary, rounds):
    program = Program(binary)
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
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?",
                        default=os.environ.get("KM3712_BINARY", "build/release/km3712"))
    parser.add_argument("--rounds", type=int, default=6)
    args = parser.parse_args()

    sizes, times = measure(os.path.abspath(args.binary), args.rounds)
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
