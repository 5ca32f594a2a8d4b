"""What the printing end-to-end tests share: a list file of the channels of
the golden printout one_way_channels.prn, the F3 and F6 keys that load and
print it, and the bytes the printout must have."""

import math
import os
import struct

import harness

GOLDEN = "one_way_channels.prn"
GOLDEN_DATE = b" 5/ 3/1994"
LIST_NAME = "radio.km3"

# Channel: (transmit, receive) in MHz, 0 for none.
CHANNELS = {0: (145.5, 0), 5: (0, 430.0125), 7: (146.0375, 146.6375)}


def real6(value):
    """The six-byte real of a value, with a reader's own encoding: exponent
    biased by 129, a 39-bit fraction after the hidden 1, least significant
    byte first, the sign in the top bit."""
    if value == 0:
        return bytes(6)
    exponent = math.floor(math.log2(abs(value)))
    fraction = round((abs(value) / 2 ** exponent - 1) * 2 ** 39)
    if fraction == 2 ** 39:
        exponent, fraction = exponent + 1, 0
    rest = fraction | (0x80 << 32 if value < 0 else 0)
    return struct.pack("<B", exponent + 129) + rest.to_bytes(5, "little")


def write_list_file(directory):
    """The 128 channels as a list file; gives its path."""
    data = b"".join(real6(CHANNELS.get(n, (0, 0))[0]) + real6(CHANNELS.get(n, (0, 0))[1])
                    for n in range(128))
    path = os.path.join(directory, LIST_NAME)
    with open(path, "wb") as f:
        f.write(data)
    return path


def expected_printout(date_text):
    """The golden printout with the date the program shows in its title bar."""
    with open(os.path.join(os.environ.get("KM3712_FIXTURES", ""), "print", GOLDEN), "rb") as f:
        golden = f.read()
    assert golden.count(GOLDEN_DATE) == 1
    return golden.replace(GOLDEN_DATE, date_text.encode("ascii"))


def load_list(session):
    """F3 with the list file; back at the main menu with it loaded."""
    harness.load_list(session, LIST_NAME[:-4])


def print_list(session):
    """F6: the customer and project of the golden printout, then Enter at the
    question. Gives the date the program's title bar shows."""
    date_text = session.text_at(68, 2, 10)
    session.send("F6")
    session.wait_for("Voer de naam van de klant in:")
    session.type("radio b.v.")
    session.send("Enter")
    session.wait_for("Voer het projectnummer in:")
    session.type("12m")
    session.send("Enter")
    session.wait_for("Gegevens goed ingevoerd? J/N")
    session.send("Enter")
    return date_text
