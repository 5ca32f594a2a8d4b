"""km3712-tool diff: two lists, two dumps or a list and a dump, channel by
channel; the status as cmp and diff give it."""

import os
import shlex
import shutil
import subprocess

from harness import run_tests, tool_path
from tool_case import ToolCase, list_bytes
from tool_decode_verify_e2e import packed, slot, slot_word

OLD = {0: ("150.0", "164.22"), 1: ("160.0125", "160.0125"), 2: ("173.995", "165.5")}
# Channel 1 sends elsewhere, channel 2 no longer receives.
NEW = {**OLD, 1: ("160.025", "160.0125"), 2: ("173.995", "0")}
CHANGED = ["kanaal 1 zenden: 160.0125 -> 160.0250 MHz",
           "kanaal 2 ontvangen: 165.5000 MHz -> leeg"]


def hex_words(data):
    return " ".join("%02X" % b for b in data)


class DiffCase(ToolCase):
    def setUp(self):
        super().setUp()
        self.write("old.km3", list_bytes(OLD))
        self.write("new.km3", list_bytes(NEW))

    def make(self, name, kind):
        """name.km3 as itself, or its image as name.hex or name.bin."""
        if kind == "km3":
            return name + ".km3"
        target = "%s.%s" % (name, kind)
        made = self.run_tool("hex", name + ".km3", "--format=" + kind, "-o", target)
        self.assertEqual(made.returncode, 0, made.stderr)
        return target

    def diff(self, *args, status, input=None):
        result = self.run_tool("diff", *args, input=input)
        self.assertEqual((result.returncode, result.stderr.decode()), (status, ""))
        return result.stdout.decode().splitlines()


class WhatDiffers(DiffCase):
    KINDS = [("km3", "km3"), ("km3", "hex"), ("hex", "km3"), ("hex", "hex"), ("bin", "bin"),
             ("hex", "bin"), ("km3", "bin")]

    def test_a_channel_changed_and_one_emptied_in_every_pair_of_inputs(self):
        for old_kind, new_kind in self.KINDS:
            with self.subTest(old=old_kind, new=new_kind):
                old, new = self.make("old", old_kind), self.make("new", new_kind)
                self.assertEqual(self.diff(old, new, status=1), CHANGED)

    def test_the_other_way_round(self):
        self.make("old", "bin")
        self.assertEqual(self.diff("new.km3", "old.bin", status=1),
                         ["kanaal 1 zenden: 160.0250 -> 160.0125 MHz",
                          "kanaal 2 ontvangen: leeg -> 165.5000 MHz"])

    def test_equal_inputs_say_nothing(self):
        self.make("old", "hex")
        self.make("old", "bin")
        self.write("short.km3", list_bytes(OLD)[:36])  # the same channels, the rest unwritten
        for old, new in [("old.km3", "old.km3"), ("old.km3", "short.km3"), ("old.km3", "old.hex"),
                         ("old.hex", "old.bin"), ("old.bin", "old.km3")]:
            with self.subTest(old=old, new=new):
                self.assertEqual(self.diff(old, new, status=0), [])

    def test_words_beside_every_change(self):
        old_image, new_image = self.read(self.make("old", "bin")), self.read(self.make("new", "bin"))
        self.assertEqual(self.diff("old.km3", "new.km3", "--woorden", status=1), [
            CHANGED[0] + "; woord %s -> %s" % (hex_words(slot(old_image, 1, False)),
                                              hex_words(slot(new_image, 1, False))),
            CHANGED[1] + "; woord %s -> %s" % (hex_words(slot(old_image, 2, True)),
                                              hex_words(bytes(8)))])

    def test_one_word_differing_where_the_frequencies_print_alike(self):
        # The receive word of 164.22 MHz with the main divider one lower and
        # the swallow count M higher tunes the same frequency.
        image = bytearray(self.read(self.make("old", "bin")))
        ref, swallow, main = slot_word(slot(image, 0, True), True)
        image[0x400:0x408] = packed((ref, swallow + 80, main - 1), True)
        self.write("other.bin", bytes(image))
        line = "kanaal 0 ontvangen: 164.2200 -> 164.2200 MHz; woord %s -> %s" % (
            hex_words(slot(self.read("old.bin"), 0, True)), hex_words(image[0x400:0x408]))
        for old in ("old.km3", "old.bin"):
            with self.subTest(old=old):
                self.assertEqual(self.diff(old, "other.bin", status=1), [line])

    def test_two_lists_that_print_alike_show_every_decimal(self):
        self.write("near.km3", list_bytes({**OLD, 0: ("150.00001", "164.22")}))
        self.assertEqual(self.diff("old.km3", "near.km3", status=1),
                         ["kanaal 0 zenden: 150 -> 150.00001 MHz"])
        # --woorden shows the words here too: the same word, the same EPROM.
        word = hex_words(slot(self.read(self.make("old", "bin")), 0, False))
        self.assertEqual(self.diff("old.km3", "near.km3", "--woorden", status=1),
                         ["kanaal 0 zenden: 150 -> 150.00001 MHz; woord %s -> %s" % (word, word)])

    def test_two_dumps_compare_their_test_channels_and_other_bytes(self):
        image = bytearray(self.read(self.make("old", "bin")))
        image[0x1000:0x1008] = slot(image, 1, False)
        image[0x2000] = 0x00
        image[0x7FFF] = 0x00
        self.write("other.bin", bytes(image))
        lines = self.diff("old.bin", "other.bin", status=1)
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].startswith("testkanaal 0 zenden: "), lines)
        self.assertTrue(lines[0].endswith(" -> 160.0125 MHz"), lines)
        self.assertEqual(lines[1], "2 andere bytes verschillen, de eerste op offset 2000h")
        # A list holds neither: against the list the dump is equal.
        self.assertEqual(self.diff("old.km3", "other.bin", status=0), [])

    def test_standard_input_as_either_side(self):
        for name, kind in [("old.km3", "km3"), ("old.hex", "hex"), ("old.bin", "bin")]:
            self.make("old", kind)
            with self.subTest(stdin=name):
                self.assertEqual(self.diff("-", "new.km3", input=self.read(name), status=1),
                                 CHANGED)
                self.assertEqual(self.diff("new.km3", "-", input=self.read(name), status=1),
                                 ["kanaal 1 zenden: 160.0250 -> 160.0125 MHz",
                                  "kanaal 2 ontvangen: leeg -> 165.5000 MHz"])

    def test_a_dump_that_does_not_hold_the_whole_image_is_said_so(self):
        # The records of 9000h-9FFFh left out: no slot lies there.
        lines = self.read(self.make("old", "hex")).split(b"\r\n")
        kept = [line for line in lines if not line.startswith(b":10" + b"9")]
        self.assertEqual(len(lines) - len(kept), 256)
        self.write("cut.hex", b"\r\n".join(kept))
        result = self.run_tool("diff", "old.km3", "cut.hex")
        self.assertEqual((result.returncode, result.stdout), (0, b""))
        self.assertEqual(result.stderr, b"cut.hex: 4096 bytes van het beeld staan niet in het "
                                        b"bestand; gelezen als FFh\n")

    def test_format_told(self):
        self.make("old", "hex")
        self.make("new", "hex")
        self.assertEqual(self.diff("old.hex", "new.hex", "--format=hex", status=1), CHANGED)

    def test_a_format_for_each_dump(self):
        # A Tektronix read-back beside an S-record file: neither is found
        # from its content alone; given twice, the first is A's, the second B's.
        self.make("old", "tektronix")
        self.make("new", "srec")
        self.assertEqual(self.diff("old.tektronix", "new.srec", "--format=tektronix",
                                   "--format=srec", status=1), CHANGED)
        self.assertEqual(self.diff("new.srec", "old.tektronix", "--format", "srec",
                                   "--format=tektronix", status=1),
                         ["kanaal 1 zenden: 160.0250 -> 160.0125 MHz",
                          "kanaal 2 ontvangen: leeg -> 165.5000 MHz"])


class Trouble(DiffCase):
    def test_bad_inputs_end_with_status_2_and_nothing_on_standard_output(self):
        self.write("odd.bin", bytes(range(100)))
        self.write("long.bin", bytes(12 * 129))
        self.write("bad.hex", b":0100000001FF\r\n")
        self.make("old", "hex")
        cases = [
            (["old.km3"], "km3712-tool diff: verwacht twee bestanden: A en B"),
            (["old.km3", "new.km3", "old.hex"], "km3712-tool diff: twee bestanden tegelijk"),
            (["-", "-"], "km3712-tool diff: standaardinvoer kan maar een keer worden gelezen"),
            (["old.km3", "nergens.km3"], "nergens.km3: "),
            (["nergens.hex", "old.km3"], "nergens.hex: "),
            (["old.km3", "odd.bin"],
             "odd.bin: is geen lijst en geen EPROM-beeld: 100 bytes, geen veelvoud van 12 en "
             "geen 32768; noem het formaat met --format"),
            (["long.bin", "old.km3"],
             "long.bin: is geen lijst en geen EPROM-beeld: 1548 bytes, meer dan 128 kanalen en "
             "geen 32768; noem het formaat met --format"),
            (["old.km3", "bad.hex"], "bad.hex: regel 1: "),
            (["old.hex", "new.km3", "--format=srec"], "old.hex: "),
            (["old.hex", "new.km3", "--format=onzin"], "km3712-tool diff: onbekend formaat 'onzin'"),
            # A value given before another is checked too, not passed over.
            (["old.hex", "new.km3", "--format=onzin", "--format=hex"],
             "km3712-tool diff: onbekend formaat 'onzin'"),
            (["old.hex", "new.km3", "--format=hex", "--format=hex", "--format=hex"],
             "km3712-tool diff: '--format' hoogstens twee keer: voor A en voor B"),
            (["old.km3", "a\nb.km3"], "a\\nb.km3: "),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_tool("diff", *args)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertTrue(result.stderr.decode().startswith(message), result.stderr)

    def test_a_closed_output_is_trouble(self):
        with open("/dev/full", "w") as full:
            result = self.run_tool("diff", "old.km3", "new.km3", stdout=full)
        self.assertEqual(result.returncode, 2, result.stderr)


class GitDiffOfLists(DiffCase):
    """Lists kept in git: the two lines that show --help gives, run as they
    are written, turn each list into show's text, so that git diff shows the
    channel that changed."""

    def git_env(self):
        # "km3712-tool" as the lines name it: this tree's tool first on PATH.
        path = os.path.dirname(tool_path()) + os.pathsep + os.environ.get("PATH", "")
        return dict(os.environ, GIT_CONFIG_NOSYSTEM="1", HOME=self.dir, LC_ALL="C", PATH=path)

    def git(self, *args):
        result = subprocess.run(["git", *args], cwd=self.path("repo"), env=self.git_env(),
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode()

    def help_lines(self):
        text = self.run_tool("show", "--help").stdout.decode()
        lines = [line.strip() for line in text.splitlines()
                 if line.strip().startswith(("echo ", "git config "))]
        self.assertEqual(len(lines), 2, text)
        return lines

    def test_git_diff_shows_the_changed_channel_line(self):
        if shutil.which("git") is None:
            self.skipTest("git is not installed")
        os.mkdir(self.path("repo"))
        self.git("init", "-q")
        self.git("config", "user.name", "Werkplaats")
        self.git("config", "user.email", "werkplaats@example.org")
        for line in self.help_lines():
            subprocess.run(["sh", "-c", line], cwd=self.path("repo"), env=self.git_env(),
                           check=True, timeout=60)
        # four_bands.km3 has findings: show alone ends with status 1 on it.
        shown = self.run_tool("show", "four_bands.km3")
        self.assertEqual(shown.returncode, 1)
        original = self.read("four_bands.km3")
        # A list as F4 names it, and one in capitals as DOS left it.
        names = ["klant.km3", "OUD.KM3"]
        for name in names:
            shutil.copy(self.path("four_bands.km3"), self.path("repo/" + name))
        self.git("add", ".")
        self.git("commit", "-q", "-m", "oud")
        changed = bytearray(original)
        changed[12 * 5:12 * 5 + 6] = list_bytes({0: ("160.025", "0")})[:6]
        for name in names:
            self.write("repo/" + name, bytes(changed))
        self.git("commit", "-q", "-a", "-m", "nieuw")
        for command in (["diff", "HEAD~1", "HEAD"], ["log", "-p", "-1"]):
            for name in names:
                with self.subTest(command=command[0], name=name):
                    diff = self.git(*command, "--", name)
                    removed = [line for line in diff.splitlines() if line.startswith("-  ")]
                    added = [line for line in diff.splitlines() if line.startswith("+  ")]
                    self.assertEqual(len(removed), 1, diff)
                    self.assertEqual(len(added), 1, diff)
                    self.assertRegex(removed[0], r"^-\s+5\s+160\.0125\s")
                    self.assertRegex(added[0], r"^\+\s+5\s+160\.0250\s")
                    self.assertNotIn("Binary files", diff)

    def test_textconv_ends_with_0_when_it_wrote_the_text(self):
        plain = self.run_tool("show", "four_bands.km3")
        textconv = self.run_tool("show", "--textconv", "four_bands.km3")
        self.assertEqual((plain.returncode, textconv.returncode), (1, 0))
        self.assertEqual(textconv.stdout, plain.stdout)
        self.assertEqual(textconv.stderr, b"")
        missing = self.run_tool("show", "--textconv", "nergens.km3")
        self.assertEqual((missing.returncode, missing.stdout), (2, b""))


if __name__ == "__main__":
    run_tests("tool_diff_e2e")
