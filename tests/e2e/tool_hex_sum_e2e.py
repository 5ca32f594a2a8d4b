"""km3712-tool hex and sum as processes: the images hex writes against the
checked-in HEX file and srec_cat, the sums against a computation of this
test's own, and the messages and exit status for bad input."""

import fcntl
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True

from harness import MAIN_MENU, Session, fixture_path, load_list, run_tests, tool_path
from tool_case import ToolCase, TEST_FILES, FOUR_BANDS_SUMMARY, list_bytes, image_of_hex, sums, listing


class Images(ToolCase):
    def golden(self):
        with open(fixture_path("four_bands.hex"), "rb") as f:
            return f.read()

    def test_hex_is_what_f5_writes(self):
        result = self.run_tool("hex", "four_bands.km3")
        # Channel 64 transmits on 300 MHz, which has no synthesizer setting.
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertTrue(self.read("KM3712.hex") == self.golden(), "KM3712.hex differs")
        image = image_of_hex(self.golden())
        self.assertEqual(result.stderr.decode().splitlines(), [
            "four_bands.km3: kanaal 64 zenden 300.0000 MHz: geen synthesizerinstelling; "
            "het EPROM krijgt 0, 0, 0",
            FOUR_BANDS_SUMMARY % sums(image)])
        self.assertEqual(sorted(os.listdir(self.dir)),
                         sorted(TEST_FILES + ["four_bands.km3", "KM3712.hex"]))

    def test_standard_output_and_named_file(self):
        result = self.run_tool("hex", "four_bands.km3", "-o", "-")
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout == self.golden())
        self.assertFalse(os.path.exists(self.path("KM3712.hex")))
        self.assertEqual(self.run_tool("hex", "four_bands.km3", "-osub.hex").returncode, 1)
        self.assertTrue(self.read("sub.hex") == self.golden())

    def test_default_output_found_whatever_its_case(self):
        # As F5 finds its KM3712.hex.
        self.write("km3712.HEX", b"old\r\n")
        self.assertEqual(self.run_tool("hex", "four_bands.km3").returncode, 1)
        self.assertTrue(self.read("km3712.HEX") == self.golden())
        self.assertFalse(os.path.exists(self.path("KM3712.hex")))

    def test_binary_is_what_srec_cat_makes_of_the_hex_file(self):
        self.assertEqual(self.run_tool("hex", "four_bands.km3", "--format=bin",
                                       "-o", "four.bin").returncode, 1)
        binary = self.read("four.bin")
        self.assertEqual(len(binary), 32768)
        self.assertEqual(binary, image_of_hex(self.golden()))
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        # srec_cat wants the end record's checksum: it reads the data records.
        self.write("data.hex", self.golden()[:-len(b":00000001\r\n")])
        subprocess.run(["srec_cat", "data.hex", "-Intel", "-offset", "-0x8000",
                        "-o", "srec.bin", "-Binary"], cwd=self.dir, check=True, timeout=60)
        self.assertEqual(binary, self.read("srec.bin"))

    def test_standard_end_record_is_read_whole_by_srec_cat(self):
        self.assertEqual(self.run_tool("hex", "four_bands.km3", "--end-record=standaard",
                                       "-o", "std.hex").returncode, 1)
        text = self.read("std.hex")
        self.assertEqual(text, self.golden()[:-len(b":00000001\r\n")] + b":00000001FF\r\n")
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        result = subprocess.run(["srec_cat", "std.hex", "-Intel", "-offset", "-0x8000",
                                 "-o", "std.bin", "-Binary"], cwd=self.dir,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("std.bin"), image_of_hex(self.golden()))

    def test_sum_reads_every_form(self):
        image = image_of_hex(self.golden())
        self.write("four.hex", self.golden())
        self.write("four.bin", image)
        self.write("std.hex", self.golden()[:-len(b":00000001\r\n")] + b":00000001FF\r\n")
        result = self.run_tool("sum", "four.hex", "four.bin", "std.hex")
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = "som %s, CRC-32 %s" % sums(image)
        self.assertEqual(result.stdout.decode().splitlines(),
                         ["%s: %s" % (name, expected) for name in ("four.hex", "four.bin",
                                                                   "std.hex")])

    def test_sum_of_srec_cat_intel_hex(self):
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        image = image_of_hex(self.golden())
        self.write("four.bin", image)
        for offset in ("0x8000", "0"):
            subprocess.run(["srec_cat", "four.bin", "-Binary", "-offset", offset,
                            "-o", "srec.hex", "-Intel"], cwd=self.dir, check=True, timeout=60)
            result = self.run_tool("sum", "srec.hex")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.decode(), "srec.hex: som %s, CRC-32 %s\n" % sums(image))

    def test_out_dir_with_three_lists(self):
        os.mkdir(self.path("out"))
        self.write("b.km3", list_bytes({0: ("150.0", "150.0")}))
        self.write("C.KM3", list_bytes({3: ("0", "450.0")}))
        for fmt, ext in (("hex", ".hex"), ("bin", ".bin")):
            result = self.run_tool("hex", "four_bands.km3", "b.km3", "C.KM3", "--out-dir=out",
                                   "--format=" + fmt)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertTrue(os.path.exists(self.path("out/four_bands" + ext)))
            lines = result.stderr.decode().splitlines()
            self.assertEqual([line.split(":")[0] for line in lines[1:]],
                             ["four_bands.km3", "b.km3", "C.KM3"])
        self.assertEqual(sorted(os.listdir(self.path("out"))),
                         ["C.bin", "C.hex", "b.bin", "b.hex", "four_bands.bin", "four_bands.hex"])
        self.assertTrue(self.read("out/four_bands.hex") == self.golden())
        for name in ("b", "C"):
            hex_text = self.read("out/%s.hex" % name)
            self.assertEqual(image_of_hex(hex_text), self.read("out/%s.bin" % name))
            self.assertEqual(self.run_tool("hex", name + ".km3", "-o", "-").stdout, hex_text)

    def test_missing_test_file_is_a_warning(self):
        os.remove(self.path("VHF2TEST.KM3"))
        # As F5: without the transmit file the receive part is skipped too;
        # where it would have read the same file, that is one missing file.
        for receive, said in (
                ("450.0", "testkanalen zenden VHF2TEST.KM3 niet gevonden, ontvangen overgeslagen"),
                ("160.0", "testkanalen zenden en ontvangen VHF2TEST.KM3 niet gevonden;")):
            with self.subTest(receive=receive):
                self.write("b.km3", list_bytes({0: ("150.0", receive)}))
                result = self.run_tool("hex", "b.km3", "-o", "b.hex")
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(lines[0], "VHF2TEST.KM3: bestaat niet; de testkanalen voor "
                                           "zenden en ontvangen van b.km3 blijven leeg")
                self.assertIn(said, lines[1])
                image = image_of_hex(self.read("b.hex"))
                self.assertEqual(image[0x1000:0x1800], b"\xff" * 0x800)

    def test_test_dir(self):
        os.mkdir(self.path("tests"))
        for name in TEST_FILES:
            os.rename(self.path(name), self.path("tests/" + name.lower()))
        result = self.run_tool("hex", "four_bands.km3", "--test-dir", "tests", "-o", "-")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue(result.stdout == self.golden())
        # Without it the current directory has none.
        result = self.run_tool("hex", "four_bands.km3", "-o", "-")
        self.assertIn(b"VHF1TEST.KM3: bestaat niet", result.stderr)
        self.assertFalse(result.stdout == self.golden())


# The user F5 and the tool run as: root, or nobody by way of setpriv.
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root and setpriv")
class ReadOnlyTestFileAsF5(unittest.TestCase):
    """F5 opens a test-channel file for writing too, so that one it may not
    write is not available; hex, check and verify take the same files, so
    the tool's image is the one F5 wrote."""

    def f5_image(self, user, mode, owner):
        prefix = AS_NOBODY if user == "nobody" else []
        private = tempfile.mkdtemp(prefix="km3712-e2e-user-")
        self.addCleanup(shutil.rmtree, private)
        binary = os.environ["KM3712_BINARY"]
        if prefix:
            binary = os.path.join(private, "as-user")
            with open(binary, "w") as f:
                f.write('#!/bin/sh\nexec %s %s "$@"\n' % (" ".join(prefix),
                                                        os.environ["KM3712_BINARY"]))
            os.chmod(binary, 0o755)
        s = Session(files=[fixture_path(n) for n in TEST_FILES + ["four_bands.km3"]],
                    binary=binary)
        self.addCleanup(s.close)
        os.chmod(s.workdir, 0o777)
        nobody = int(subprocess.run(["id", "-u", "nobody"], capture_output=True,
                                    text=True).stdout)
        for name in os.listdir(s.workdir):
            os.chown(os.path.join(s.workdir, name), nobody if user == "nobody" else 0, -1)
        target = os.path.join(s.workdir, "VHF1TEST.KM3")
        os.chown(target, owner, -1)
        os.chmod(target, mode)
        s.start()
        s.wait_for(MAIN_MENU)
        load_list(s, "four_bands")
        s.send("F5")
        s.wait_for("FIle VHF1TEST.KM3 is niet beschikbaar.", timeout=10)
        s.wait_for("Maak uw keuze uit", timeout=10)
        s.send("F1")
        s.wait_for("Overgedragen", timeout=10)
        s.wait_for(MAIN_MENU, timeout=10)
        f5 = s.read_file("KM3712.hex")

        def tool(*args):
            return subprocess.run(prefix + [os.environ["KM3712_TOOL"], *args], cwd=s.workdir,
                                  capture_output=True, timeout=60)
        return f5, tool

    def test_f5_and_the_tool_give_the_same_image(self):
        cases = [
            # (user, mode of VHF1TEST.KM3, its owner, why it is not used)
            ("root", 0o444, 0, "is alleen-lezen"),
            ("nobody", 0o444, 65534, "is alleen-lezen"),
            ("nobody", 0o644, 0, "is voor deze gebruiker alleen-lezen"),
        ]
        for user, mode, owner, why in cases:
            with self.subTest(user=user, mode=oct(mode), owner=owner):
                f5, tool = self.f5_image(user, mode, owner)
                image = image_of_hex(f5)
                self.assertEqual(image[0x1000:0x1800], b"\xff" * 0x800, "F5's test area")
                made = tool("hex", "four_bands.km3", "-o", "tool.hex")
                self.assertEqual(made.returncode, 1, made.stderr)
                self.assertIn(("VHF1TEST.KM3: %s; F5 gebruikt zo'n testkanaalbestand niet"
                               % why).encode(), made.stderr)
                self.assertIn(b"testkanalen zenden VHF1TEST.KM3 niet gebruikt", made.stderr)
                self.assertTrue(tool("hex", "four_bands.km3", "-o", "-").stdout == f5)
                checked = tool("check", "four_bands.km3")
                self.assertEqual(checked.returncode, 1)
                self.assertIn(("zenden: testkanaalbestand VHF1TEST.KM3 %s" % why).encode(),
                              checked.stdout)
                verified = tool("verify", "four_bands.km3", "KM3712.hex")
                self.assertEqual((verified.returncode, verified.stdout), (1, b"gelijk\n"))


class Outputs(ToolCase):
    """Outputs written whole or not at all, whatever their names and number."""

    def lists(self, count):
        names = ["l%04d.km3" % n for n in range(count)]
        for name in names:
            shutil.copy(self.path("four_bands.km3"), self.path(name))
        return names

    def test_an_output_that_is_another_or_an_input(self):
        self.run_tool("hex", "four_bands.km3", "-o", "d.hex")
        self.write("plan.csv", b"kanaal,zenden,ontvangen\n")
        os.symlink("four_bands.km3", self.path("link.km3"))
        cases = [
            (["hex", "four_bands.km3", "-o", "four_bands.km3"],
             "four_bands.km3: is ook de invoer: kies een ander uitvoerbestand"),
            (["hex", "four_bands.km3", "-o", "./VHF1TEST.KM3"],
             "./VHF1TEST.KM3: is ook de invoer: kies een ander uitvoerbestand"),
            (["decode", "d.hex", "--zend-band=405-440", "-o", "same.km3",
              "--test-list=./same.km3"],
             "./same.km3: is hetzelfde bestand als same.km3: twee uitvoeren kunnen niet in een "
             "bestand"),
            (["decode", "d.hex", "-o", "d.hex"], "d.hex: is ook de invoer: kies een ander uitvoerbestand"),
            (["export", "link.km3", "-o", "four_bands.km3"],
             "four_bands.km3: is ook de invoer: kies een ander uitvoerbestand"),
            (["import", "plan.csv", "-o", "./plan.csv"],
             "./plan.csv: is ook de invoer: kies een ander uitvoerbestand"),
        ]
        before = listing(self.dir)
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_tool(*args)
                self.assertEqual((result.returncode, result.stderr.decode()), (2, message + "\n"))
                self.assertEqual(listing(self.dir), before)

    def test_names_of_up_to_255_bytes(self):
        os.mkdir(self.path("uit"))
        for length in (240, 251, 255):
            with self.subTest(length=length):
                name = "a" * (length - 4) + ".hex"
                self.assertEqual(self.run_tool("hex", "four_bands.km3", "-o", name).returncode, 1)
                self.assertTrue(self.read(name) == self.golden())
                os.remove(self.path(name))
                listed = "b" * (length - 4) + ".km3"
                shutil.copy(self.path("four_bands.km3"), self.path(listed))
                made = self.run_tool("hex", listed, "--out-dir=uit")
                self.assertEqual(made.returncode, 1, made.stderr)
                self.assertEqual(os.listdir(self.path("uit")), ["b" * (length - 4) + ".hex"])
                shutil.rmtree(self.path("uit"))
                os.mkdir(self.path("uit"))
                os.remove(self.path(listed))
        self.assertEqual(sorted(os.listdir(self.dir)),
                         sorted(TEST_FILES + ["four_bands.km3", "uit"]))

    def test_a_dangling_link_as_output(self):
        os.symlink("weg/nergens.hex", self.path("uit.hex"))
        self.addCleanup(os.remove, self.path("uit.hex"))  # before the clean-up follows links
        result = self.run_tool("hex", "four_bands.km3", "-o", "uit.hex")
        self.assertEqual((result.returncode, result.stderr.decode()), (2,
            "uit.hex: kan niet worden geschreven: is een symbolische koppeling naar "
            "weg/nergens.hex, dat niet bestaat\n"))

    def test_a_device_or_a_pipe_as_output(self):
        # -o /dev/null checks a list and keeps nothing; /dev/stdout (here a
        # pipe) takes the bytes as -o - does; /dev/full is a full disk.
        before = listing(self.dir)
        for command in (["hex", "four_bands.km3"], ["export", "four_bands.km3"],
                        ["hex", "four_bands.km3", "--format=srec"]):
            with self.subTest(command=command):
                standard = self.run_tool(*command, "-o", "-")
                null = self.run_tool(*command, "-o", "/dev/null")
                self.assertEqual((null.returncode, null.stdout, null.stderr),
                                 (standard.returncode, b"", standard.stderr))
                named = self.run_tool(*command, "-o", "/dev/stdout")
                self.assertEqual((named.returncode, named.stderr), (standard.returncode, standard.stderr))
                self.assertTrue(named.stdout == standard.stdout)
                full = self.run_tool(*command, "-o", "/dev/full")
                self.assertEqual(full.returncode, 2)
                self.assertIn(b"/dev/full: kan niet worden geschreven: schijf vol\n", full.stderr)
        self.assertEqual(listing(self.dir), before)

    def test_more_lists_than_open_files(self):
        names = self.lists(60)
        os.mkdir(self.path("uit"))
        result = subprocess.run(
            [tool_path(), "hex", *names, "--out-dir=uit"], cwd=self.dir, capture_output=True,
            timeout=120,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (24, 24)))
        self.assertEqual(result.returncode, 1, result.stderr[-300:])
        self.assertEqual(len(os.listdir(self.path("uit"))), 60)
        self.assertTrue(self.read("uit/l0059.hex") == self.golden())

    def peak_kilobytes(self, names):
        shutil.rmtree(self.path("uit"), ignore_errors=True)
        os.mkdir(self.path("uit"))
        # A sanitizer's quarantine would keep what the program frees.
        env = dict(os.environ, ASAN_OPTIONS="quarantine_size_mb=0:detect_leaks=0")
        tool = subprocess.Popen([tool_path(), "hex", *names, "--out-dir=uit"], cwd=self.dir,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(tool.pid, 0)
        tool.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(tool.returncode, 1)
        return usage.ru_maxrss

    def test_out_dir_memory_does_not_grow_with_the_lists(self):
        # Each image goes to its temporary file as soon as it is built.
        names = self.lists(1000)
        few, many = self.peak_kilobytes(names[:10]), self.peak_kilobytes(names)
        self.assertEqual(len(os.listdir(self.path("uit"))), 1000)
        self.assertLess(many - few, 4096, (few, many))

    def test_stale_temporaries_of_a_killed_run_are_removed(self):
        # Only the one of the exact pattern that no one holds and that was
        # left alone for minutes: not a live run's of another PID namespace
        # (it holds the lock), not a young one, not a user's look-alike.
        gone = subprocess.Popen(["true"])
        gone.wait()
        host = os.uname().nodename
        stale = ".KM3712.hex.km3712-%d@%s~L1" % (gone.pid, host)
        alive = ".KM3712.hex.km3712-%d@%s~L1" % (os.getpid(), host)
        other = ".KM3712.hex.km3712-%d@elders~L1" % gone.pid
        held = ".KM3712.hex.km3712-%d@%s~L2" % (gone.pid, host)
        young = ".KM3712.hex.km3712-%d@%s~AbC123" % (gone.pid, host)
        users = ".KM3712.hex.km3712-%d@%s~bewaard" % (gone.pid, host)
        for name in (stale, alive, other, held, young, users):
            self.write(name, b"half")
            if name != young:
                old = time.time() - 600
                os.utime(self.path(name), (old, old))
        with open(self.path(held), "rb") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            self.assertEqual(self.run_tool("hex", "four_bands.km3").returncode, 1)
        left = set(os.listdir(self.dir))
        self.assertNotIn(stale, left)
        self.assertTrue({alive, other, held, young, users} <= left)

    def test_one_reading_of_a_folder_serves_lookups_and_clean_up(self):
        # Test-channel files in another case are found through the folder's
        # names, which the clean-up of a killed run's temporary uses too: it
        # still goes, and two outputs in that folder are both whole.
        for name in TEST_FILES:
            os.rename(self.path(name), self.path(name.lower()))
        shutil.copy(self.path("four_bands.km3"), self.path("Tweede.KM3"))
        gone = subprocess.Popen(["true"])
        gone.wait()
        stale = ".four_bands.hex.km3712-%d@%s~L1" % (gone.pid, os.uname().nodename)
        self.write(stale, b"half")
        old = time.time() - 600
        os.utime(self.path(stale), (old, old))
        result = self.run_tool("hex", "four_bands.km3", "Tweede.KM3", "--out-dir=.")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(FOUR_BANDS_SUMMARY % sums(image_of_hex(self.golden())),
                      result.stderr.decode().splitlines())
        self.assertTrue(self.read("four_bands.hex") == self.golden())
        self.assertTrue(self.read("Tweede.hex") == self.golden())
        self.assertEqual(sorted(os.listdir(self.dir)),
                         sorted([n.lower() for n in TEST_FILES] +
                                ["four_bands.km3", "Tweede.KM3", "four_bands.hex", "Tweede.hex"]))

    @unittest.skipUnless(os.geteuid() == 0, "needs root to mount")
    def test_a_rename_that_fails_says_what_was_replaced(self):
        # Every image is complete and synced before the first takes its
        # name; a name that still cannot be taken (here a mount point) is
        # said, with the files that were replaced and those that were not.
        names = self.lists(3)
        os.mkdir(self.path("uit"))
        for n in range(3):
            self.write("uit/l%04d.hex" % n, b"oud\r\n")
        self.write("vast", b"vast")
        busy = self.path("uit/l0001.hex")
        if subprocess.run(["mount", "--bind", self.path("vast"), busy]).returncode != 0:
            self.skipTest("cannot bind-mount")
        self.addCleanup(subprocess.run, ["umount", busy])
        result = self.run_tool("hex", *names, "--out-dir=uit")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode(),
                         "uit/l0001.hex: kan niet worden geschreven: is bezet; wel vervangen: "
                         "uit/l0000.hex; niet vervangen: uit/l0001.hex, uit/l0002.hex\n")
        self.assertTrue(self.read("uit/l0000.hex") == self.golden())
        self.assertEqual(self.read("uit/l0002.hex"), b"oud\r\n")
        self.assertEqual(sorted(os.listdir(self.path("uit"))),
                         ["l0000.hex", "l0001.hex", "l0002.hex"])

    def golden(self):
        with open(fixture_path("four_bands.hex"), "rb") as f:
            return f.read()


class BadInput(ToolCase):
    """Each bad input: its message, status 2, and nothing written."""

    def test_table(self):
        self.write("short.km3", bytes(6))
        self.write("long.km3", bytes(1548))
        os.mkdir(self.path("dir.km3"))
        os.mkdir(self.path("locked"))
        os.chmod(self.path("locked"), 0o555)
        self.write("old.hex", b"old contents\r\n")
        os.chmod(self.path("old.hex"), 0o444)
        cases = [
            (["hex", "missing.km3"], "missing.km3: bestaat niet"),
            (["hex", "short.km3"], "short.km3: is geen lijstbestand: 6 bytes, geen veelvoud van 12"),
            (["hex", "long.km3"], "long.km3: is geen lijstbestand: 1548 bytes, meer dan 128 kanalen"),
            (["hex", "dir.km3"], "dir.km3: is een map"),
            (["hex", "four_bands.km3", "-o", "locked/x.hex"],
             "locked/x.hex: kan niet worden geschreven: map locked is niet schrijfbaar"),
            (["hex", "four_bands.km3", "--out-dir=locked"],
             "locked/four_bands.hex: kan niet worden geschreven: map locked is niet schrijfbaar"),
            (["hex", "four_bands.km3", "-o", "old.hex"],
             "old.hex: kan niet worden geschreven: is alleen-lezen"),
            (["hex", "four_bands.km3", "--out-dir=nowhere"], "nowhere: bestaat niet"),
            (["hex", "four_bands.km3", "--test-dir=four_bands.km3"], "four_bands.km3: is geen map"),
            (["hex", "four_bands.km3", "--fast"], "km3712-tool hex: onbekende optie '--fast'"),
            (["hex", "four_bands.km3", "-x"], "km3712-tool hex: onbekende optie '-x'"),
            (["hex", "four_bands.km3", "--format=pdf"],
             "km3712-tool hex: onbekend formaat 'pdf'; bekend zijn hex, srec, bin, " +
             ", ".join(f for f in LIBRARY_FORMATS if f != "fastload")),
            (["hex", "four_bands.km3", "--end-record=lang"],
             "km3712-tool hex: ongeldige waarde 'lang' voor '--end-record'; mogelijk: kort, "
             "standaard"),
            (["hex", "four_bands.km3", "-o"], "km3712-tool hex: optie '-o' vraagt een waarde"),
            (["hex", "four_bands.km3", "--all"], "km3712-tool hex: onbekende optie '--all'"),
            (["hex"], "km3712-tool hex: geen lijst opgegeven"),
            (["hex", "four_bands.km3", "four_bands.km3"],
             "km3712-tool hex: meer dan een lijst vraagt '--out-dir=MAP'"),
            (["hex", "four_bands.km3", "missing.km3", "--out-dir=."], "missing.km3: bestaat niet"),
            (["show"], "km3712-tool show: geen lijst opgegeven"),
            (["show", "short.km3"], "short.km3: is geen lijstbestand"),
            (["check", "missing.km3"], "missing.km3: bestaat niet"),
            (["sum", "four_bands.km3"], "four_bands.km3: geen tekst en geen 32768 bytes"),
            (["sum"], "km3712-tool sum: geen bestand opgegeven"),
            (["frob"], "km3712-tool: onbekende opdracht 'frob'"),
            ([], "Gebruik: km3712-tool OPDRACHT"),
        ]
        before = listing(self.dir)
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr.decode().splitlines()[0])
                self.assertEqual(result.stdout, b"")
                self.assertEqual(listing(self.dir), before, "something was written")
                self.assertEqual(os.listdir(self.path("locked")), [])

    def test_one_channel_is_said_in_the_singular(self):
        self.write("een.km3", list_bytes({3: ("146.5", "146.5")}))
        result = self.run_tool("hex", "een.km3", "-o", "-")
        self.assertIn(b"een.km3: 1 zendkanaal, 1 ontvangkanaal; ", result.stderr)

    def test_binary_is_not_written_onto_a_terminal(self):
        # As decode refuses a list file there: 32 KB of bytes would only
        # garble the screen. HEX text may go there.
        import pty
        leader, follower = pty.openpty()
        try:
            with open(follower, "wb", closefd=False) as terminal:
                refused = self.run_tool("hex", "four_bands.km3", "--format=bin", "-o", "-",
                                        stdout=terminal)
                # Some of the library's formats are binary too.
                aomf = self.run_tool("hex", "four_bands.km3", "--format=aomf", "-o", "-",
                                     stdout=terminal)
                shown = self.run_tool("hex", "four_bands.km3", "-o", "-", stdout=subprocess.DEVNULL)
        finally:
            os.close(follower)
            os.close(leader)
        self.assertEqual((refused.returncode, refused.stderr.decode()), (2,
            "km3712-tool hex: een binair beeld niet naar een terminal; gebruik -o BESTAND\n"
            "Probeer 'km3712-tool hex --help'.\n"))
        self.assertEqual(shown.returncode, 1)
        self.assertEqual((aomf.returncode, aomf.stderr.decode().splitlines()[0]), (2,
            "km3712-tool hex: aomf is een binair formaat: niet naar een terminal; gebruik "
            "-o BESTAND"))

    def test_file_size_limit_is_a_write_error(self):
        self.write("KM3712.hex", b"old\r\n")
        result = self.run_tool("hex", "four_bands.km3", limit=50000)
        self.assertEqual(result.returncode, 2)
        self.assertIn("KM3712.hex: kan niet worden geschreven: bestand te groot",
                      result.stderr.decode())
        self.assertEqual(self.read("KM3712.hex"), b"old\r\n")
        self.assertEqual(sorted(os.listdir(self.dir)),
                         sorted(TEST_FILES + ["four_bands.km3", "KM3712.hex"]))

    def test_full_standard_output(self):
        with open("/dev/full", "wb") as full:
            for args in (["hex", "four_bands.km3", "-o", "-"], ["show", "four_bands.km3"]):
                result = self.run_tool(*args, stdout=full)
                self.assertEqual(result.returncode, 2, args)
                self.assertIn(b"standaarduitvoer: kan niet worden geschreven", result.stderr)

# The formats the dump reader takes by name, beside hex, srec and bin.
LIBRARY_FORMATS = [
    "intel", "motorola", "aomf", "ascii-hex", "atmel-generic", "brecord", "cosmac",
    "dec-binary", "emon52", "fairchild", "fastload", "formatted-binary", "four-packed-code",
    "mif", "mos-tech", "msbin", "needham", "os65v", "ppb", "ppx", "signetics", "spasm",
    "spectrum", "stewie", "tektronix", "tektronix-extended", "ti-tagged", "ti-tagged-16",
    "ti-txt", "trs80", "vmem", "wilson"]
# Those that close with an end record: cut short, each is refused.
ENDING_FORMATS = {"intel", "motorola", "mos-tech", "signetics", "spectrum", "ascii-hex",
                  "tektronix", "tektronix-extended", "ti-tagged", "ti-tagged-16", "ti-txt",
                  "mif", "four-packed-code"}
MEMORY_LIMIT = 512 << 20


class DumpReading(ToolCase):
    """Every command that reads a dump, under limits and on bad dumps: a status
    and a message of its own, never a loop, an abort or a heap that grows."""

    def run_limited(self, *args, memory=MEMORY_LIMIT, ulimit=None, stdin=None):
        """The tool with its heap bounded, and under a shell's ulimit, as a
        user would set one (a shell keeps no descriptor of its own open)."""
        def set_limit():
            resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        command = [tool_path(), *args]
        if ulimit:
            command = ["sh", "-c", "ulimit %s; exec \"$0\" \"$@\"" % ulimit, *command]
        return subprocess.run(command, cwd=self.dir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30, preexec_fn=set_limit,
                              stdin=stdin)

    def golden(self):
        with open(fixture_path("four_bands.hex"), "rb") as f:
            return f.read()

    def assert_refused(self, result, name):
        self.assertEqual(result.returncode, 2, result.stderr)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith(name + ": "), lines)
        return lines[0]

    def test_every_format_on_an_empty_a_cut_and_a_garbage_file(self):
        have_srec_cat = shutil.which("srec_cat") is not None
        self.write("image.bin", image_of_hex(self.golden()))
        self.write("empty", b"")
        self.write("garbage", b"garbage\x01\xff\n:zz\nS9\n/\n%%\n" * 50)
        for name in LIBRARY_FORMATS:
            with self.subTest(format=name):
                files = ["empty", "garbage"]
                # Tektronix closes with the start address record.
                start = ["-execution-start-address=0"] if "tektronix" in name else []
                made = have_srec_cat and subprocess.run(
                    ["srec_cat", "image.bin", "-binary", *start,
                     "-o", "whole." + name, "-" + name],
                    cwd=self.dir, stderr=subprocess.DEVNULL).returncode == 0
                if made:
                    whole = self.read("whole." + name)
                    self.write("cut." + name, whole[:len(whole) * 3 // 5])
                    files.append("cut." + name)
                    # The library misreads these two as srec_cat writes them.
                    if name not in ("fairchild", "fastload"):
                        result = self.run_limited("sum", "--format=" + name, "whole." + name)
                        self.assertEqual(result.returncode, 0, result.stderr)
                for file in files:
                    for command in (["sum"], ["decode"], ["verify", "four_bands.km3"]):
                        result = self.run_limited(*command, "--format=" + name, file)
                        if file.startswith("cut.") and name not in ENDING_FORMATS:
                            # A format without an end record may end anywhere.
                            self.assertIn(result.returncode, (0, 1, 2), result.stderr)
                        else:
                            self.assert_refused(result, file)

    def test_dumps_as_dos_era_tools_leave_them(self):
        golden = self.golden()
        line = "%s: som %s, CRC-32 %s\n"
        # The padding after the end record and a byte-order mark are not
        # read, and not warned about.
        crs = golden.replace(b"\r\n", b"\r")
        for name, data in (("eof.hex", golden + b"\x1a"),
                           ("padded.hex", golden + b"\x1a" + bytes(117)),
                           ("bom.hex", b"\xef\xbb\xbf" + golden),
                           ("cr.hex", crs[:-1] + b"\n")):
            with self.subTest(name=name):
                self.write(name, data)
                result = self.run_tool("sum", name)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout.decode(),
                                 line % ((name,) + sums(image_of_hex(golden))))
                verified = self.run_tool("verify", "four_bands.km3", name)
                self.assertEqual((verified.returncode, verified.stdout), (0, b"gelijk\n"),
                                 verified.stderr)
        if shutil.which("srec_cat") is None:
            self.skipTest("srec_cat (package srecord) is not installed")
        # srec_cat writes Tektronix without its end record where the image
        # has no start address: whole, it is read with a warning.
        self.write("image.bin", image_of_hex(golden))
        subprocess.run(["srec_cat", "image.bin", "-binary", "-offset", "0x8000", "-o", "t.tek",
                        "-tektronix"], cwd=self.dir, check=True, timeout=60)
        whole = self.read("t.tek")
        self.assertFalse(whole.endswith(b"/00000000\n"))
        for command in (["sum"], ["verify", "four_bands.km3"]):
            result = self.run_tool(*command, "--format=tektronix", "t.tek")
            self.assertEqual((result.returncode, result.stderr.decode()), (1,
                "t.tek: geen eindrecord, maar de records geven alle 32768 bytes van het beeld: "
                "gelezen\n"))
        lines = whole.split(b"\n")
        self.write("cut.tek", b"\n".join(lines[:len(lines) * 3 // 5]) + b"\n")
        result = self.run_tool("sum", "--format=tektronix", "cut.tek")
        self.assertEqual((result.returncode, result.stderr.decode()),
                         (2, "cut.tek: geen eindrecord: het bestand is niet compleet\n"))

    def test_six_byte_aomf_file(self):
        # The library's AOMF reader warns without end once the input is used up.
        self.write("m.aomf", b"\x02\x03\x00\x00\x00\xfb")
        for command in (["sum"], ["decode"], ["verify", "four_bands.km3"]):
            result = self.run_limited(*command, "--format=aomf", "m.aomf", memory=128 << 20)
            self.assertEqual(self.assert_refused(result, "m.aomf"), "m.aomf: bevat geen gegevens")

    def test_a_line_that_is_not_a_record(self):
        lines = self.golden().split(b"\r\n")
        lines[2] = b"hier stond een record"
        self.write("text.hex", b"\r\n".join(lines))
        srec = b"S00600004844521B\nS10480001269\nhier stond een record\nS9030000FC\n"
        self.write("text.srec", srec)
        for name, message in (
                ("text.hex", "text.hex: regel 3: geen record: de regel begint niet met ':'"),
                ("text.srec", "text.srec: regel 3: geen record: de regel hoort niet bij dit "
                 "formaat")):
            for command in (["sum"], ["decode"], ["verify", "four_bands.km3"]):
                with self.subTest(name=name, command=command[0]):
                    result = self.run_limited(*command, name)
                    self.assertEqual(self.assert_refused(result, name), message)

    def test_limits_on_open_files_and_file_size(self):
        # Reading a dump opens one file at a time and writes none.
        self.write("d.hex", self.golden())
        self.write("d.srec", b"S00600004844521B\nS10480001269\nS9030000FC\n")
        for ulimit in ("-n 4", "-f 1"):
            for name in ("d.hex", "d.srec"):
                for command in (["sum"], ["decode", "--zend-band=440-470"],
                                ["verify", "four_bands.km3"]):
                    with self.subTest(ulimit=ulimit, name=name, command=command[0]):
                        result = self.run_limited(*command, name, ulimit=ulimit)
                        self.assertIn(result.returncode, (0, 1), result.stderr)
                        self.assertNotIn(b"terminate", result.stderr)


if __name__ == "__main__":
    run_tests("tool_hex_sum_e2e")
