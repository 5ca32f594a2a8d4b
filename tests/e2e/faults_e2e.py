"""The program under attack from its surroundings: a file-size limit, standard
descriptors closed at start, a terminal that cannot show the screens, its own
terminal named as the serial port, a printer that takes nothing and a print
server that cannot be reached (one that does not answer is in
print_cups_e2e). Each time the sound end: the message the screens have for
the failure, nothing lost, the program alive and ending at once when told
to; or, where it cannot work at all, a clean end."""

import fcntl
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.dont_write_bytecode = True

from harness import (END_BOUND, ENDS, ENTRY_TITLE, MAIN_MENU, NO_SERIAL_PORT, binary_path,
                     fixture_path, load_list, run_tests, start_at_main_menu)
from printout import print_list

HEX_FIXTURES = ["four_bands.km3", "VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"]
LOAD_TIMEOUT = 10.0
F7_XTERM = b"\x1b[18~"
NOT_READY = "Printer is niet gereed - Druk een toets "
CUPS_BOUND = 10  # seconds


def listing(session):
    """The names in the program's directory, hidden ones too."""
    return sorted(os.listdir(session.workdir))


class FileSizeLimit(unittest.TestCase):
    """Under `ulimit -f` a write that goes past the limit fails; it must not
    end the program."""

    def test_a_save_past_the_limit_keeps_the_list(self):
        s = start_at_main_menu(self, file_size_blocks=1)  # 512 bytes; a list has 1536
        s.send("F1")
        s.wait_for(ENTRY_TITLE)
        s.type("146.5")
        s.send("Enter")
        s.wait_for(lambda ls: ls[6][36:44] == "146.5000")
        s.send("End")
        s.wait_for(MAIN_MENU)
        s.send("F4")
        s.wait_for("Voer filenaam in : ")
        s.type("lijst")
        s.send("Enter")
        s.wait_for("File LIJST.km3 kan niet worden geschreven. - Druk een toets")
        self.assertEqual(listing(s), [], "no file and no temporary stays")
        s.type("x")
        s.wait_for(MAIN_MENU)
        # The list is still there to be saved elsewhere or printed.
        s.send("F2")
        s.wait_for(lambda ls: ls[6][36:44] == "146.5000")
        s.send("End")
        s.wait_for(MAIN_MENU)
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_a_hex_file_past_the_limit_keeps_the_old_one(self):
        s = start_at_main_menu(self, files=[fixture_path(n) for n in HEX_FIXTURES],
                               file_size_blocks=40)  # 20 KB; the file has 90
        old = b":00000001\r\n"
        s.write_file("KM3712.hex", old)
        load_list(s, "four_bands")
        s.send("F5")
        s.wait_for("Maak uw keuze uit", timeout=LOAD_TIMEOUT)
        s.send("F1")
        s.wait_for("KM3712.hex kan niet worden geschreven. - Druk een toets")
        s.type("x")
        s.wait_for(MAIN_MENU)
        self.assertEqual(s.read_file("KM3712.hex"), old)
        self.assertEqual(listing(s), sorted(HEX_FIXTURES + ["KM3712.hex"]),
                         "no temporary stays")
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)


class Program:
    """The program on a pseudo-terminal of 80x25 that the test holds, with
    standard descriptors left out as asked and stderr read apart."""

    def __init__(self, test, closed=(), term="xterm-256color", args=()):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.workdir = tempfile.mkdtemp(prefix="km3712-e2e-")
        env = dict(os.environ, TERM=term, LANG="C.UTF-8")
        self.stderr_file = tempfile.TemporaryFile()
        stderr = slave if 2 in closed else self.stderr_file

        def close_descriptors():
            for fd in closed:
                os.close(fd)

        self.process = subprocess.Popen(
            [binary_path(), "--serial=" + NO_SERIAL_PORT] + list(args), stdin=slave,
            stdout=slave, stderr=stderr, cwd=self.workdir, env=env, start_new_session=True,
            preexec_fn=close_descriptors)
        os.close(slave)
        test.addCleanup(self.close)

    def descriptor(self, fd):
        return os.readlink("/proc/%d/fd/%d" % (self.process.pid, fd))

    def wait_for_descriptors(self, fds, timeout=5.0):
        """What each descriptor names once the program has set them up."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                names = {fd: self.descriptor(fd) for fd in fds}
                # The terminal host opens its wake-up pipe early; by then the
                # three are settled.
                if any(os.readlink("/proc/%d/fd/%s" % (self.process.pid, n)).startswith("pipe:")
                       for n in os.listdir("/proc/%d/fd" % self.process.pid)):
                    return names
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError("the program set up no terminal")
            time.sleep(0.02)

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode("utf-8", "replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        self.stderr_file.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


class StandardDescriptors(unittest.TestCase):
    def test_closed_input_ends_the_program_quietly(self):
        p = Program(self, closed=(0,))
        self.assertEqual(p.process.wait(timeout=5), 129)
        self.assertEqual(p.stderr(), "")

    def test_closed_output_or_error_are_taken_by_dev_null(self):
        for closed in ((2,), (1, 2)):
            with self.subTest(closed=closed):
                p = Program(self, closed=closed)
                names = p.wait_for_descriptors((0, 1, 2))
                expected = ["/dev/null" if fd in closed else "/dev/pts/" for fd in (0, 1, 2)]
                self.assertTrue(all(name.startswith(e) for name, e in zip(names.values(), expected)),
                                names)
                if 1 in closed:
                    # Keys stay cooked on a terminal the program does not write to;
                    # it still ends as it should.
                    p.process.terminate()
                    self.assertEqual(p.process.wait(timeout=5), 143)
                else:
                    os.write(p.master, F7_XTERM)
                    self.assertEqual(p.process.wait(timeout=5), 0)

class TerminalTypes(unittest.TestCase):
    def test_a_terminal_that_cannot_show_the_screens_ends_the_program_at_once(self):
        for term in ("dumb", "km3712-unknown-terminal"):
            with self.subTest(term=term):
                p = Program(self, term=term)
                self.assertEqual(p.process.wait(timeout=5), 1)
                lines = p.stderr().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("km3712: de terminal (TERM=%s) kan de "
                                                    "schermen niet tonen: " % term), lines)
                self.assertIn("Zet TERM op het type van de terminal, bijvoorbeeld "
                              "TERM=xterm-256color.", lines[0])


class OwnTerminalAsSerialPort(unittest.TestCase):
    def test_the_programs_own_terminal_is_no_serial_port(self):
        for device in ("/dev/tty", "/dev/stdin", "/dev/stderr"):
            with self.subTest(device=device):
                s = start_at_main_menu(self, args=["--serial=" + device])
                s.send("F5")
                s.wait_for("Maak uw keuze uit")
                s.send("F3")  # series 22: no answer awaited, the records go at once
                message = "Seriele poort %s is niet beschikbaar. - Druk een toets" % device
                s.wait_for(lambda ls: message in "".join(l[1:78] for l in ls[3:23]))
                s.type("x")
                s.wait_for("Maak uw keuze uit")
                s.send("F4")
                s.wait_for(MAIN_MENU)
                s.send("F7")
                self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(s.missing_modes(), [], s.dump())


def program_holds(session, path):
    """Whether the program has the file open."""
    fds = "/proc/%d/fd" % session.program_pid()
    try:
        return any(os.readlink(os.path.join(fds, fd)) == path for fd in os.listdir(fds))
    except FileNotFoundError:
        return False


class PrinterThatTakesNothing(unittest.TestCase):
    """A FIFO printer whose reader has stopped reading: the program waits for
    it, and still ends at once when told to."""

    def test_the_program_ends_at_once_while_the_printer_waits(self):
        for name, end, code in ENDS:
            with self.subTest(end=name):
                directory = tempfile.mkdtemp(prefix="km3712-fifo-")
                self.addCleanup(shutil.rmtree, directory, True)
                fifo = os.path.join(directory, "printer")
                os.mkfifo(fifo)
                reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                self.addCleanup(os.close, reader)
                filler = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                self.addCleanup(os.close, filler)
                try:
                    while True:
                        os.write(filler, bytes(65536))
                except BlockingIOError:
                    pass  # the pipe is full and nobody reads it

                s = start_at_main_menu(self, args=["--printer=" + fifo])
                print_list(s)
                deadline = time.monotonic() + 5
                while not program_holds(s, fifo):
                    self.assertLess(time.monotonic(), deadline, "the printout never began")
                    time.sleep(0.02)
                time.sleep(0.3)  # well into the wait
                end(s)
                self.assertEqual(s.wait_exit(timeout=END_BOUND), code, s.dump())


class PrintServerThatDoesNotConnect(unittest.TestCase):
    """A print server whose every connection attempt goes unanswered: its
    listening queue is full, so the connection is never made."""

    def setUp(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(self.server.close)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(0)
        self.waiting = []
        for _ in range(2):  # the queue holds one; the next waits for good
            c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            c.setblocking(False)
            c.connect_ex(self.server.getsockname())
            self.waiting.append(c)
            self.addCleanup(c.close)
        previous = os.environ.get("CUPS_SERVER")
        os.environ["CUPS_SERVER"] = "127.0.0.1:%d" % self.server.getsockname()[1]
        self.addCleanup(lambda: os.environ.update(CUPS_SERVER=previous) if previous
                        else os.environ.pop("CUPS_SERVER", None))

    def test_the_printer_is_not_ready_within_the_bound(self):
        s = start_at_main_menu(self, args=["--printer=km3712"])
        print_list(s)
        lines = s.wait_for(NOT_READY, timeout=CUPS_BOUND + 5)
        self.assertEqual(lines[12][8:48], NOT_READY)
        s.type("x")
        s.wait_for(MAIN_MENU)
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_the_program_ends_at_once_while_it_waits(self):
        for name, end, code in ENDS:
            with self.subTest(end=name):
                s = start_at_main_menu(self, args=["--printer=km3712"])
                print_list(s)
                time.sleep(0.5)
                end(s)
                self.assertEqual(s.wait_exit(timeout=END_BOUND), code, s.dump())


if __name__ == "__main__":
    run_tests("faults_e2e")
