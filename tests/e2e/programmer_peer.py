"""Plays the device programmer at the far end of a serial line: it answers
the model 201's probe "H" CR with one byte (unless told to stay silent),
records every byte that arrives, and checks each Intel HEX record in the
stream.

As a module: ProgrammerPeer(device) runs in a thread of the test. As a
program: programmer_peer.py DEVICE [--silent] [--seconds N] writes the
recorded stream to standard output and the record check to standard error.
"""

import argparse
import os
import re
import select
import sys
import termios
import threading
import time
import tty

ANSWER = b">"
_RECORD = re.compile(rb":([0-9A-F]*)")


class ProgrammerPeer(threading.Thread):
    def __init__(self, device, silent=False):
        super().__init__(daemon=True)
        self.device = device
        self.silent = silent
        self.answers = 0
        self._received = bytearray()
        self._lock = threading.Lock()
        self._halt = threading.Event()
        self._fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self._fd, termios.TCSANOW)

    def run(self):
        try:
            while not self._halt.is_set():
                ready, _, _ = select.select([self._fd], [], [], 0.05)
                if not ready:
                    continue
                try:
                    data = os.read(self._fd, 65536)
                except BlockingIOError:
                    continue
                except OSError:
                    time.sleep(0.01)  # no writer at the other end just now
                    continue
                with self._lock:
                    before = len(self._received)
                    self._received += data
                    # Each probe ends with its CR; it may straddle two reads.
                    probes = self._received.count(b"H\r", max(0, before - 1))
                if probes and not self.silent:
                    for _ in range(probes):
                        os.write(self._fd, ANSWER)
                        self.answers += 1
        finally:
            os.close(self._fd)

    def stop(self):
        self._halt.set()
        self.join(timeout=5)

    def received(self):
        with self._lock:
            return bytes(self._received)

    def clear(self):
        with self._lock:
            self._received.clear()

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
    parser.add_argument("--seconds", type=float, default=60, help="how long to listen")
    args = parser.parse_args()
    peer = ProgrammerPeer(args.device, args.silent)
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
