"""Plays the device programmer at the far end of a serial line: it answers
the model 201's probe "H" CR with one byte (unless told to stay silent),
records every byte that arrives, and checks each Intel HEX record in the
stream.

It reads as fast as the bytes come, or at a given rate in bytes per second
(a line of 9600 baud takes 960), and may stop reading for good after a
given number of bytes: a programmer that hangs.

As a module: ProgrammerPeer(device) runs in a thread of the test. As a
program: programmer_peer.py DEVICE [--silent] [--rate N] [--seconds N]
writes the recorded stream to standard output and the record check to
standard error.
"""

import argparse
import os
import re
import select
import subprocess
import sys
import termios
import threading
import time
import tty

ANSWER = b">"
_RECORD = re.compile(rb":([0-9A-F]*)")


class ProgrammerPeer(threading.Thread):
    def __init__(self, device, silent=False, rate=None, stop_after=None):
        super().__init__(daemon=True)
        self.device = device
        self.silent = silent
        self.rate = rate
        self.stop_after = stop_after
        self.answers = 0
        self._received = bytearray()
        self._first = None  # when the first byte came
        self._reads = []  # (time, length of the stream after the read)
        self._lock = threading.Lock()
        self._halt = threading.Event()
        self._fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self._fd, termios.TCSANOW)

    def run(self):
        try:
            while not self._halt.is_set():
                allowed = self._allowed()
                if allowed <= 0:
                    time.sleep(0.005)
                    continue
                ready, _, _ = select.select([self._fd], [], [], 0.05)
                if not ready:
                    continue
                try:
                    data = os.read(self._fd, allowed)
                except BlockingIOError:
                    continue
                except OSError:
                    time.sleep(0.01)  # no writer at the other end just now
                    continue
                now = time.monotonic()
                with self._lock:
                    if self._first is None:
                        self._first = now
                    before = len(self._received)
                    self._received += data
                    self._reads.append((now, len(self._received)))
                    # Each probe ends with its CR; it may straddle two reads.
                    probes = self._received.count(b"H\r", max(0, before - 1))
                if probes and not self.silent:
                    for _ in range(probes):
                        os.write(self._fd, ANSWER)
                        self.answers += 1
        finally:
            os.close(self._fd)

    def _allowed(self):
        """How many bytes the peer takes now."""
        with self._lock:
            got = len(self._received)
            first = self._first
        allowed = 65536
        if self.rate and first is not None:
            allowed = int((time.monotonic() - first) * self.rate) + 1 - got
        if self.stop_after is not None:
            allowed = min(allowed, self.stop_after - got)
        return allowed

    def read_at(self, length):
        """When the stream had first reached this length, or None."""
        with self._lock:
            for when, total in self._reads:
                if total >= length:
                    return when
        return None

    def last_read(self):
        with self._lock:
            return self._reads[-1][0] if self._reads else None

    def stop(self):
        self._halt.set()
        self.join(timeout=5)

    def received(self):
        with self._lock:
            return bytes(self._received)

    def clear(self):
        with self._lock:
            self._received.clear()
            self._reads.clear()
            self._first = None

    def wait_for(self, tail, timeout):
        """Waits until the stream ends with `tail`; gives the stream."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            data = self.received()
            if data.endswith(tail):
                return data
            time.sleep(0.02)
        raise AssertionError("the stream did not end with %r; it ends with %r"
                             % (tail, self.received()[-80:]))


def socat_pair(directory):
    """A pseudo-terminal pair joined by socat, raw at both ends, as a bridge
    joins a program to a serial line: gives the process and the two ends."""
    program_end = os.path.join(directory, "a")
    peer_end = os.path.join(directory, "b")
    socat = subprocess.Popen(
        ["socat", "pty,rawer,link=" + program_end, "pty,rawer,link=" + peer_end],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 5
    while not (os.path.exists(program_end) and os.path.exists(peer_end)):
        if time.monotonic() > deadline or socat.poll() is not None:
            socat.kill()
            raise RuntimeError("socat made no pseudo-terminal pair")
        time.sleep(0.02)
    return socat, program_end, peer_end


def check_records(stream):
    """The faults of the Intel HEX records in a stream, as a list of texts:
    every record from a ':' to the next CR must have its length, its type and
    a checksum that brings the sum of its bytes to 0 modulo 256; the end
    record ":00000001" stands without a checksum."""
    faults = []
    records = 0
    for line in stream.split(b"\r"):
        start = line.find(b":")
        if start < 0:
            continue
        text = line[start:]
        records += 1
        if text == b":00000001":
            continue
        m = _RECORD.fullmatch(text)
        if not m or len(m.group(1)) % 2 or len(m.group(1)) < 10:
            faults.append("malformed record %r" % text)
            continue
        data = bytes.fromhex(m.group(1).decode())
        if data[0] != len(data) - 5:
            faults.append("wrong length in %r" % text)
        if sum(data) % 256:
            faults.append("wrong checksum in %r" % text)
    if records == 0:
        faults.append("no records")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("device")
    parser.add_argument("--silent", action="store_true", help="never answer the probe")
    parser.add_argument("--rate", type=float, help="bytes a second to take (960 is 9600 baud)")
    parser.add_argument("--seconds", type=float, default=60, help="how long to listen")
    args = parser.parse_args()
    peer = ProgrammerPeer(args.device, args.silent, args.rate)
    peer.start()
    time.sleep(args.seconds)
    peer.stop()
    stream = peer.received()
    sys.stdout.buffer.write(stream)
    faults = check_records(stream)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
