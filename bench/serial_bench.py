#!/usr/bin/env python3
"""What a transfer to a device programmer costs the sender: CPU time per
kilobyte sent, the share of one core it takes while it waits on the line,
and the rate it keeps a simulated 9600-baud line busy at.

Runs the binary in a pseudo-terminal of 80x25 with --serial= the slave side
of a second pseudo-terminal; the bench plays the line and the programmer at
the master side, taking 960 bytes a second (9600 baud, 10 bits a byte) and
answering the model 201's probe. With --bridge the two pseudo-terminals are
socat's pair, as a bridge to a serial-over-network server has it: socat takes
the bytes as fast as they come, and the bench reads them at the far end.
F5, then F3 (series 22, the default) or F2 (model 201) sends the whole
stream, some 90 KB. A pseudo-terminal cannot tell the sender what it still
holds, so the sender keeps to the line's rate: from the first second on it
waits on the line until its last byte is taken, and that is when its share
of a core is measured.

    bench/serial_bench.py [BINARY] [--model 22|201] [--rate BYTES_PER_SECOND] [--bridge]

BINARY defaults to $KM3712_BINARY, else build/release/km3712.
Targets: at least 99% of the line rate over the records; under 2% of one core
while waiting.
"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import tty

sys.dont_write_bytecode = True

import ptyrun
from ptyrun import F2, F3, F5, F7, argument_parser, program_path

FILL_SECONDS = 1.0
TICK = 0.005  # how often the line takes its next bytes
RATE_TARGET = 0.99
WAIT_CPU_TARGET = 0.02
MAIN_MENU = b"Einde - naar DOS"
OUTPUT_MENU = b"Terug naar hoofdmenu"
_ESCAPE = re.compile(rb"\x1b(\[[0-9;?]*[A-Za-z@`]|[()][0-9A-Za-z]|.)")
END_RECORD = b":00000001\r"
ENDS = {"22": b"CO RA 0 8000 TO DE 0 79 33\r", "201": b"\r:00000001\rP\r"}


def cpu_seconds(pid):
    """CPU time of the process so far, to the nanosecond where the kernel
    keeps scheduler statistics."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Program(ptyrun.Program):
    """The binary on a pty of 80x25, its serial port on another pty, or on
    one end of socat's pair."""

    def __init__(self, binary, bridge=False):
        self._socat = self._bridge_dir = None
        if bridge:
            self._bridge_dir = tempfile.mkdtemp(prefix="km3712-bench-")
            port = os.path.join(self._bridge_dir, "a")
            far = os.path.join(self._bridge_dir, "b")
            self._socat = subprocess.Popen(
                ["socat", "pty,rawer,link=" + port, "pty,rawer,link=" + far],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 5
            while not (os.path.exists(port) and os.path.exists(far)):
                if time.monotonic() > deadline:
                    raise RuntimeError("socat made no pseudo-terminal pair")
                time.sleep(0.02)
            self.line = os.open(far, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            self._line_slave = None
        else:
            self.line, self._line_slave = os.openpty()
            tty.setraw(self._line_slave)
            port = os.ttyname(self._line_slave)
        tty.setraw(self.line)
        os.set_blocking(self.line, False)
        super().__init__(binary, ["--serial=" + port])
        self.screen = bytearray()

    def drain_console(self):
        while chunk := self.read_chunk(0):
            self.screen += chunk

    def shows(self, text):
        """Whether the output since the last clearing holds the text, colour
        changes and cursor moves left out."""
        return text in _ESCAPE.sub(b"", bytes(self.screen))

    def await_screen(self, text, timeout=10):
        deadline = time.monotonic() + timeout
        while not self.shows(text):
            if time.monotonic() > deadline:
                raise RuntimeError("the screen never showed %r" % text)
            select.select([self.master], [], [], 0.05)
            self.drain_console()
        self.screen.clear()

    def close(self):
        try:
            self.send(F7)
        except OSError:
            pass
        super().close()
        for fd in (self.line, self._line_slave):
            if fd is not None:
                os.close(fd)
        if self._socat:
            self._socat.terminate()
            self._socat.wait(timeout=5)
            shutil.rmtree(self._bridge_dir, ignore_errors=True)


def transfer(program, model, rate):
    """Plays the line until the stream's end has been taken; gives the
    measurements."""
    program.await_screen(MAIN_MENU)
    program.send(F5)
    program.await_screen(OUTPUT_MENU)
    pid = program.process.pid
    start_cpu = cpu_seconds(pid)
    program.send(F2 if model == "201" else F3)

    stream = bytearray()
    first = None
    idle_ticks = busy_ticks = 0
    sender_done = None  # (time, cpu) when the program is back on its main menu
    waiting_from = None  # (time, cpu) once the line's buffer has filled
    records_from = records_to = None  # (time, length of the stream)
    end = ENDS[model]
    while not stream.endswith(end):
        now = time.monotonic()
        if first is not None and now - first > 2 * 100000 / rate + 60:
            raise RuntimeError("the stream did not end; %d bytes came" % len(stream))
        select.select([program.master], [], [], TICK)
        program.drain_console()
        if sender_done is None and program.shows(MAIN_MENU):
            sender_done = (time.monotonic(), cpu_seconds(pid))
        now = time.monotonic()
        allowed = 1 if first is None else int((now - first) * rate) + 1 - len(stream)
        if allowed <= 0:
            continue
        try:
            chunk = os.read(program.line, allowed)
        except (BlockingIOError, OSError):
            chunk = b""
        if not chunk:
            if first is not None:
                idle_ticks += 1  # the line wanted a byte and had none
            continue
        if first is None:
            first = now
        busy_ticks += 1
        before = len(stream)
        stream += chunk
        # The records alone: the start sequence and the closing step have
        # pauses of their own (the model 201's probe, its second before "P").
        if records_from is None and b":" in chunk:
            records_from = (now, before + chunk.index(b":"))
        if records_to is None and END_RECORD in stream[max(0, before - 10):]:
            records_to = (now, stream.index(END_RECORD, max(0, before - 10)) + len(END_RECORD))
        if b"H\r" in stream[max(0, before - 1):] and model == "201":
            os.write(program.line, b">")
        # From the first second on the sender only waits on the line.
        if waiting_from is None and sender_done is None and now - first >= FILL_SECONDS:
            waiting_from = (time.monotonic(), cpu_seconds(pid))
    last = time.monotonic()
    while sender_done is None and time.monotonic() - last < 5:
        select.select([program.master], [], [], 0.05)
        program.drain_console()
        if program.shows(MAIN_MENU):
            sender_done = (time.monotonic(), cpu_seconds(pid))
    return {
        "bytes": len(stream),
        "first": first,
        "seconds": last - first,
        "record_bytes": records_to[1] - records_from[1],
        "record_seconds": records_to[0] - records_from[0],
        "sender_cpu": (sender_done or (last, cpu_seconds(pid)))[1] - start_cpu,
        "waiting": waiting_from,
        "sender_done": sender_done,
        "idle_ticks": idle_ticks,
        "busy_ticks": busy_ticks,
    }


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("--model", choices=("22", "201"), default="22")
    parser.add_argument("--rate", type=float, default=960.0,
                        help="bytes a second the line takes (960 is 9600 baud)")
    parser.add_argument("--bridge", action="store_true",
                        help="the serial port is one end of a socat pty pair")
    args = parser.parse_args()

    program = Program(program_path(args.binary), args.bridge)
    try:
        m = transfer(program, args.model, args.rate)
    finally:
        program.close()

    kb = m["bytes"] / 1024
    rate = m["record_bytes"] / m["record_seconds"] if m["record_seconds"] > 0 else 0
    share = rate / args.rate
    print("stream:                %d bytes in %.1f s (model %s, %s)"
          % (m["bytes"], m["seconds"], args.model, "socat bridge" if args.bridge else "pty"))
    print("line rate kept:        %.1f bytes/s of %.0f over the records, %.2f%% (target >= %.0f%%)"
          % (rate, args.rate, 100 * share, 100 * RATE_TARGET))
    print("ticks without a byte:  %d of %d" % (m["idle_ticks"], m["idle_ticks"] + m["busy_ticks"]))
    print("sender CPU:            %.3f s, %.2f ms per KB" % (m["sender_cpu"],
                                                          1000 * m["sender_cpu"] / kb))
    if m["sender_done"]:
        print("sender done after:     %.1f s" % (m["sender_done"][0] - m["first"]))
    wait_share = None
    if m["waiting"] and m["sender_done"] and m["sender_done"][0] - m["waiting"][0] > 1:
        seconds = m["sender_done"][0] - m["waiting"][0]
        wait_share = (m["sender_done"][1] - m["waiting"][1]) / seconds
        print("while waiting:         %.1f s, %.3f%% of one core (target < %.0f%%)"
              % (seconds, 100 * wait_share, 100 * WAIT_CPU_TARGET))
    else:
        print("while waiting:         the sender never waited on the line")
    ok = share >= RATE_TARGET and (wait_share is None or wait_share < WAIT_CPU_TARGET)
    print("within the targets" if ok else "OUTSIDE the targets")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
