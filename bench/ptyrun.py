"""The program on the slave side of a pseudo-terminal of 80x25, as the
benchmarks run it: TERM=xterm-256color, UTF-8 and no LC_ settings, a working
directory of its own unless one is given, and never the machine's serial
port. The master side reads what it writes and types its keys."""

import argparse
import fcntl
import os
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

# xterm-256color with the keypad in application mode, as curses sets it
F1, F2, F3 = b"\x1bOP", b"\x1bOQ", b"\x1bOR"
F5, F6, F7 = b"\x1b[15~", b"\x1b[17~", b"\x1b[18~"
ESC, LEFT, END = b"\x1b", b"\x1bOD", b"\x1bOF"

DEFAULT_BINARY = "build/release/km3712"


def argument_parser(doc):
    """A parser for a benchmark: its first docstring line, and BINARY."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("binary", nargs="?",
                        default=os.environ.get("KM3712_BINARY", DEFAULT_BINARY))
    return parser


def program_path(binary):
    """The binary as an absolute path; ends the benchmark if it is not there."""
    path = os.path.abspath(binary)
    if not os.access(path, os.X_OK):
        sys.exit("no program at %s (make build, or name one)" % path)
    return path


class Program:
    """The binary on a pty of 80x25. A run that names no --serial= gets a
    missing one: on a virtual machine the first serial port is often the
    system console. other_program: a program to compare with, given only its
    own args; env: variables to set for it."""

    def __init__(self, binary, args=(), cwd=None, quiet=0.25, env=None, other_program=False):
        self.quiet_seconds = quiet  # silence that ends a burst
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env_extra = env
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        env.update(TERM="xterm-256color", LANG="C.UTF-8", **(env_extra or {}))
        self._own_workdir = None
        if cwd is None:
            self._own_workdir = tempfile.TemporaryDirectory(prefix="km3712-bench-")
            cwd = self._own_workdir.name
        self.workdir = cwd
        args = list(args)
        if not other_program and not any(a.startswith("--serial=") for a in args):
            args.append("--serial=" + os.path.join(cwd, "no-serial-port"))
        self.started = time.perf_counter()
        self.process = subprocess.Popen(
            [binary] + args, stdin=slave, stdout=slave, stderr=slave, cwd=cwd, env=env,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)

    def read_chunk(self, timeout=None):
        """What the program has written: waits up to `timeout` seconds (None:
        until it writes); b"" if it wrote nothing by then, None once it has
        gone and the pty with it."""
        if timeout is not None:
            ready, _, _ = select.select([self.master], [], [], timeout)
            if not ready:
                return b""
        try:
            chunk = os.read(self.master, 65536)
        except OSError:
            return None
        return chunk or None

    def burst(self, until=None, timeout=5.0):
        """Output until `until` has shown (if given) and then the quiet
        seconds of silence; gives the bytes and the time of the last one."""
        data = bytearray()
        last = None
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            chunk = self.read_chunk(self.quiet_seconds)
            if chunk is None:
                break
            if not chunk:
                if until is None or until in data:
                    break
                continue
            data += chunk
            last = time.perf_counter()
        return bytes(data), last

    def send(self, data):
        """Types the bytes; gives the time they went."""
        os.write(self.master, data)
        return time.perf_counter()

    def close(self):
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        if self._own_workdir is not None:
            self._own_workdir.cleanup()
