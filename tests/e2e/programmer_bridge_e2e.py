"""F5 to the two device programmers through a bridge: socat joins the
program's pseudo-terminal to the far end's, and the far end takes the bytes
at the rate of a line, 960 bytes a second (9600 baud), or at half of it, a
slow bridge. socat takes the bytes as fast as they come and holds some 30 KB
in its buffers, so a program that ran ahead of the line would find them
full for long stretches. Both streams must arrive whole, with no message;
"Overgedragen" must not come before the far end has the stream; and a far
end that stops for good must still give the message.

Each case takes the time of its line, one to three minutes: the build runs
each as a test of its own, so that they run side by side."""

import time

from harness import run_tests
from programmer_e2e import NO_RESPONSE, SocatLine
from programmer_peer import ProgrammerPeer

LINE_RATE = 960
STREAM_BYTES = 92000
# Half the line rate: what socat holds then comes out of its buffers long
# after the program has handed it over, and the program cannot see it.
SLOW_BRIDGE_HOLDS = 40000


def seconds_at(rate):
    return STREAM_BYTES / rate + 30


class BridgedLine(SocatLine):
    def at_line_rate(self, key):
        early = self.transfer(key, ProgrammerPeer(self.peer_end, rate=LINE_RATE),
                              seconds_at(LINE_RATE))
        self.assertLessEqual(early, 2, "Overgedragen came %.1f s before the end record" % early)

    def on_slow_bridge(self, key):
        rate = LINE_RATE / 2
        early = self.transfer(key, ProgrammerPeer(self.peer_end, rate=rate), seconds_at(rate))
        self.assertLessEqual(early, SLOW_BRIDGE_HOLDS / rate)

    def test_model_201_at_line_rate(self):
        self.at_line_rate("F2")

    def test_series_22_at_line_rate(self):
        self.at_line_rate("F3")

    def test_model_201_on_a_slow_bridge(self):
        self.on_slow_bridge("F2")

    def test_series_22_on_a_slow_bridge(self):
        self.on_slow_bridge("F3")

    def test_a_far_end_that_stops_gives_the_message(self):
        # The bridge fills; the program waits for its room a minute longer
        # than for a line it can see, as a slow bridge frees room in large
        # steps.
        peer = ProgrammerPeer(self.peer_end, rate=LINE_RATE, stop_after=20000)
        session = self.start(peer)
        self.output_menu(session, "F3")
        session.wait_for(NO_RESPONSE, 20000 / LINE_RATE + SLOW_BRIDGE_HOLDS / LINE_RATE + 90)
        after = time.monotonic() - peer.last_read()
        self.assertGreaterEqual(after, 10)
        self.assertLess(after, SLOW_BRIDGE_HOLDS / LINE_RATE + 65)
        self.assertNotIn("Overgedragen", "\n".join(session.lines()))
        self.assertEqual(len(peer.received()), 20000)
        session.type("x")
        session.wait_for("Maak uw keuze uit")
        session.send("F4")
        session.wait_for("Maak keuze uit")


if __name__ == "__main__":
    run_tests("programmer_bridge_e2e")
