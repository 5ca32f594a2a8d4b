"""F5 to the two device programmers over a real pseudo-terminal pair: socat
joins the program's end to a peer that plays the programmer and takes the
bytes as fast as they come. The streams must be the ones both programmers
expect, record for record, and a programmer that never answers must give
the message within the bound. Each stream takes the time of the line
(9600 baud), so each is a test of its own."""

import fcntl
import os
import shutil
import signal
import tempfile
import time
import unittest

from harness import Session, run_tests
from programmer_peer import ProgrammerPeer, check_records, socat_pair

MODEL_201_SET_UP = b"4BA4@\r8000<\r8000;\rI\r"
SERIES_22_COPY = b"CO PO 8000 FFFF TO RA 0"
SERIES_22_CLOSE = b"CO RA 0 8000 TO DE 0 79 33\r"
FIRST_RECORD = b":108000000000000000000000000000000000000070"
NO_RESPONSE = "Programmer reageert niet. - Druk een toets"
TRANSFER_SECONDS = 120  # 90 KB at 9600 baud take 94 s
PROBE_BOUND = 30
# What comes before and after the records, by the output menu's key.
STREAMS = {"F2": (b"\x1b" + b"H\r" + MODEL_201_SET_UP, b"P\r"),
           "F3": (b"\x1b" + SERIES_22_COPY, SERIES_22_CLOSE)}


class SocatLine(unittest.TestCase):
    """The pair for the tests of a class, and the program at one end."""

    @classmethod
    def setUpClass(cls):
        if shutil.which("socat") is None:
            raise unittest.SkipTest("socat is needed for the serial line")
        cls.dir = tempfile.mkdtemp(prefix="km-")
        cls.socat, cls.program_end, cls.peer_end = socat_pair(cls.dir)

    @classmethod
    def tearDownClass(cls):
        cls.socat.terminate()
        cls.socat.wait(timeout=5)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def start(self, peer=None, serial=None):
        session = Session(args=["--serial=" + (serial or self.program_end)])
        session.start()
        self.addCleanup(session.close)
        session.wait_for("Maak keuze uit")
        if peer:
            peer.start()
            self.addCleanup(peer.stop)
        return session

    def output_menu(self, session, key):
        session.send("F5")
        session.wait_for("Maak uw keuze uit")
        session.send(key)

    @staticmethod
    def window_text(lines):
        """The inner window's rows run together, as a long text wraps in it."""
        return "".join(line[1:78] for line in lines[3:23])

    def assert_port_free(self):
        fd = os.open(self.program_end, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        finally:
            os.close(fd)

    def hex_records(self, session, peer):
        """The records of the image, from the HEX file of the same image."""
        self.output_menu(session, "F1")
        session.wait_for("Maak keuze uit")
        with open(os.path.join(session.workdir, "KM3712.hex"), "rb") as f:
            records = f.read().replace(b"\r\n", b"\r")
        self.assertTrue(records.startswith(FIRST_RECORD + b"\r"))
        self.assertTrue(records.endswith(b"\r:00000001\r"))
        self.assertEqual(peer.received(), b"", "the HEX file sends nothing")
        return records

    def transfer(self, key, peer, timeout=TRANSFER_SECONDS):
        """The image to the programmer of the key (F2, F3): the stream the
        peer took checked whole, the session back on the main menu. Gives
        how long before the peer had the end record "Overgedragen" came."""
        session = self.start(peer)
        head, tail = STREAMS[key]
        expected = head + self.hex_records(session, peer) + tail
        # The series 22's closing step follows "Overgedragen" at once, so
        # the text may stand on the screen for a few milliseconds only.
        session.watch_output()
        self.output_menu(session, key)
        transferred = session.wait_for_output("Overgedragen", timeout)
        stream = peer.wait_for(expected[-40:], timeout)
        self.assertEqual(len(stream), len(expected))
        self.assertTrue(stream == expected, "the stream differs from the records")
        self.assertEqual(check_records(stream), [])
        session.wait_for("Maak keuze uit")
        self.assert_port_free()
        return peer.read_at(len(expected) - len(tail)) - transferred


class ProgrammerLink(SocatLine):
    def test_model_201_gets_its_stream(self):
        peer = ProgrammerPeer(self.peer_end)
        self.transfer("F2", peer)
        self.assertEqual(peer.answers, 1)

    def test_series_22_gets_its_stream(self):
        self.transfer("F3", ProgrammerPeer(self.peer_end))

    def test_a_silent_programmer_gives_the_message_within_the_bound(self):
        peer = ProgrammerPeer(self.peer_end, silent=True)
        session = self.start(peer)
        self.output_menu(session, "F2")
        started = time.monotonic()
        session.wait_for(NO_RESPONSE, PROBE_BOUND + 10)
        took = time.monotonic() - started
        self.assertGreaterEqual(took, PROBE_BOUND - 1)
        self.assertLess(took, PROBE_BOUND + 5)
        # Only the probe went out, about ten times a second.
        stream = peer.received()
        probes = stream.count(b"H\r")
        self.assertEqual(stream, b"\x1b" + b"H\r" * probes)
        self.assertGreater(probes, 200)
        self.assertLessEqual(probes, 310)
        self.assertNotIn("Overgedragen", "\n".join(session.lines()))
        self.assert_port_free()

        session.type("x")
        session.wait_for("Maak uw keuze uit")
        session.send("F4")
        session.wait_for("Maak keuze uit")

    def test_a_stop_during_a_transfer_acts_at_once(self):
        stops = (("Ctrl+C", lambda s: s.send("C-c"), 255),
                 ("SIGTERM", lambda s: os.kill(s.program_pid(), signal.SIGTERM), 143),
                 ("SIGHUP", lambda s: os.kill(s.program_pid(), signal.SIGHUP), 129))
        for name, stop, code in stops:
            with self.subTest(stop=name):
                peer = ProgrammerPeer(self.peer_end, rate=960)
                session = self.start(peer)
                self.output_menu(session, "F3")
                session.wait_for(lambda lines: lines[5].count(".") >= 3, 10)
                stop(session)
                started = time.monotonic()
                self.assertEqual(session.wait_exit(5), code)
                self.assertLess(time.monotonic() - started, 2)
                self.assert_port_free()
                session.close()
                peer.stop()

    def test_a_port_that_cannot_be_had(self):
        missing = os.path.join(self.dir, "c")
        held = os.open(self.program_end, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        for device in (missing, self.program_end):
            with self.subTest(device=device):
                session = self.start(serial=device)
                self.output_menu(session, "F3")
                message = "Seriele poort %s is niet beschikbaar. - Druk een toets" % device
                session.wait_for(lambda lines: message in self.window_text(lines))
                session.type("x")
                session.wait_for("Maak uw keuze uit")
                session.close()


if __name__ == "__main__":
    run_tests("programmer_e2e")
