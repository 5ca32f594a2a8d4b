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
F7 = b"\x1b[18~"
FRAME_END = b"t/m"  # the legend is the last text of the main screen


class Run:
    def __init__(self, binary):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        for k in list(env):
            if k.startswith("LC_"):
                del env[k]
        self.workdir = tempfile.TemporaryDirectory(prefix="km3712-bench-")
        self.started = time.perf_counter()
        self.process = subprocess.Popen(
            [binary], stdin=slave, stdout=slave, stderr=slave, cwd=self.workdir.name, env=env,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)

    def read_burst(self, until=None, timeout=5.0):
        """Output until `until` has shown (if given) and then QUIET seconds of
        silence; gives the bytes and the time of the last one."""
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
            except OSError:  # the program has gone and the pty with it
                break
            if not chunk:
                break
            data += chunk
            last = time.perf_counter()
        return bytes(data), last

    def send(self, data):
        os.write(self.master, data)

    def close(self):
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        self.workdir.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?",
                        default=os.environ.get("KM3712_BINARY", "build/release/km3712"))
    parser.add_argument("--runs", type=int, default=5, help="start-ups to time")
    options = parser.parse_args()
    options.binary = os.path.abspath(options.binary)
    if not os.access(options.binary, os.X_OK):
        sys.exit("no program at %s (make build, or name one)" % options.binary)

    frame_times = []
    for n in range(options.runs):
        run = Run(options.binary)
        frame, last = run.read_burst(until=FRAME_END)
        if FRAME_END not in frame or last is None:
            run.process.kill()
            run.close()
            sys.exit("no main menu on the terminal:\n%r" % frame[-400:])
        frame_times.append((last - run.started) * 1000)
        if n < options.runs - 1:
            run.send(F7)
            run.read_burst()
            run.close()

    print("first full frame: %d bytes" % len(frame))
    print("start to first frame: median %.1f ms, best %.1f ms, worst %.1f ms over %d runs" % (
        statistics.median(frame_times), min(frame_times), max(frame_times), len(frame_times)))

    worst_key = 0
    for name, data in KEYS:
        run.send(data)
        out, _ = run.read_burst()
        worst_key = max(worst_key, len(out))
        print("key %-8s %4d bytes%s" % (name, len(out), "  %r" % out if out else ""))

    run.send(F7)
    out, _ = run.read_burst()
    run.close()
    print("F7 (end):     %4d bytes, exit code %d" % (len(out), run.process.returncode))

    median = statistics.median(frame_times)
    print("targets: keys %s (worst %d <= %d bytes), first frame %s (%.1f <= %.0f ms)" % (
        "met" if worst_key <= KEY_BUDGET else "MISSED", worst_key, KEY_BUDGET,
        "met" if median <= FRAME_BUDGET_MS else "MISSED", median, FRAME_BUDGET_MS))


if __name__ == "__main__":
    main()
