"""km3712-tool print without a print server: the bytes F6 prints, the PDF of
the same pages, the paper of the system, the name and number as F6 takes
them, and the PDF that cannot be made."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True

from harness import fixture_path, run_tests, tool_path
from print_pdf import (FULL_NAME, FULL_PAGES, KLANT, PROJECT, SHORT_NAME, pages_of, pdf_metadata,
                       pdf_pages, significant, write_lists)
from printout import GOLDEN
from tool_case import ToolCase, listing

GOLDEN_ARGS = ["--klant=" + KLANT, "--project=" + PROJECT, "--datum=05/03/1994"]
A4 = (595.276, 841.89)
LETTER = (612.0, 792.0)
EMPTY_FONTCONFIG = '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig/>\n'
PROPORTIONAL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def proportional_font_config(directory):
    """A fontconfig configuration whose only font is DejaVu Sans, in a folder
    of its own under directory."""
    fonts = os.path.join(directory, "fonts")
    os.makedirs(fonts, exist_ok=True)
    shutil.copy(PROPORTIONAL_FONT, fonts)
    return ('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>'
            "<dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n"
            % (fonts, os.path.join(directory, "fontcache")))


def zombie(pid):
    """Whether the process has ended and waits only to be reaped."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class PrintCommand(ToolCase):
    def setUp(self):
        super().setUp()
        write_lists(self.dir)
        with open(fixture_path(os.path.join("print", GOLDEN)), "rb") as f:
            self.golden = f.read()

    def run_tool(self, *args, env=None, **kwargs):
        if env is None:
            return super().run_tool(*args, **kwargs)
        return subprocess.run([tool_path(), *args], cwd=self.dir, capture_output=True,
                              timeout=60, env=dict(os.environ, **env))

    def test_tekst_is_the_bytes_f6_prints(self):
        done = self.run_tool("print", SHORT_NAME, *GOLDEN_ARGS, "--format=tekst", "-o", "-")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, self.golden)
        self.assertEqual(done.stderr, b"")

    def test_pdf_has_the_pages_of_the_printout(self):
        for name, pages in ((SHORT_NAME, 1), (FULL_NAME, FULL_PAGES)):
            with self.subTest(name=name):
                text = self.run_tool("print", name, *GOLDEN_ARGS, "--format=tekst", "-o", "-")
                done = self.run_tool("print", name, *GOLDEN_ARGS, "-o", "uit.pdf")
                self.assertEqual(done.returncode, 0, done.stderr)
                count, _, texts = pdf_pages(self.read("uit.pdf"))
                self.assertEqual(count, pages)
                expected = pages_of(text.stdout)
                self.assertEqual(len(expected), pages)
                for number, (got, want) in enumerate(zip(texts, expected), 1):
                    self.assertEqual(significant(got.splitlines()), significant(want),
                                     "page %d" % number)
                meta = pdf_metadata(self.read("uit.pdf"))
                self.assertEqual(meta.get("Title"), "KM3712 kanalenlijst")
                self.assertEqual(meta.get("Subject"), "RADIO B.V.")

    def test_paper_of_the_system(self):
        self.write("letter.conf", b"# the workshop's paper\nletter\n")
        self.write("leeg.conf", b"")
        letter, empty = self.path("letter.conf"), self.path("leeg.conf")
        # (environment, paper, a warning that names it)
        papers = (({"PAPERSIZE": "a4"}, A4, None), ({"PAPERSIZE": "letter"}, LETTER, None),
                  # Neither the variable nor a papersize file: A4.
                  ({"PAPERSIZE": "", "PAPERCONF": os.path.join(self.dir, "geen")}, A4, None),
                  # An empty variable is none: the file holds.
                  ({"PAPERSIZE": "", "PAPERCONF": letter}, LETTER, None),
                  # A name that is empty or unknown: A4, said.
                  ({"PAPERCONF": empty}, A4, empty),
                  ({"PAPERSIZE": "a4\x1bq"}, A4, "PAPERSIZE"))
        for env, size, warning in papers:
            with self.subTest(env=env):
                env.setdefault("PAPERSIZE", "")
                done = self.run_tool("print", FULL_NAME, "-o", "uit.pdf", env=env)
                self.assertEqual(done.returncode, 1 if warning else 0, done.stderr)
                if warning:
                    self.assertIn("A4 gebruikt", done.stderr.decode())
                    self.assertIn(warning, done.stderr.decode())
                    self.assertNotIn(b"\x1b", done.stderr)
                _, sizes, _ = pdf_pages(self.read("uit.pdf"))
                self.assertEqual(len(sizes), FULL_PAGES)
                for width, height in sizes:
                    self.assertAlmostEqual(width, size[0], delta=0.5)
                    self.assertAlmostEqual(height, size[1], delta=0.5)

    def test_the_name_in_the_characters_of_the_screen(self):
        done = self.run_tool("print", SHORT_NAME, "--klant=Müller éä ß", "--format=tekst", "-o",
                             "-")
        self.assertEqual(done.returncode, 0, done.stderr)
        # Capitals where code page 437 has them; the sharp s has none.
        self.assertIn(b"Naam          : M\x9aLLER \x90\x8e \xe1\r\n", done.stdout)
        done = self.run_tool("print", SHORT_NAME, "--klant=Müller éä ß", "-o", "uit.pdf")
        self.assertEqual(done.returncode, 0, done.stderr)
        _, _, texts = pdf_pages(self.read("uit.pdf"))
        self.assertIn("Naam : MÜLLER ÉÄ ß", significant(texts[0].splitlines()))
        self.assertEqual(pdf_metadata(self.read("uit.pdf")).get("Subject"), "MÜLLER ÉÄ ß")

    def test_name_and_number_as_f6_takes_them(self):
        long_name = "A" * 40
        done = self.run_tool("print", SHORT_NAME, "--klant=" + long_name, "--project=123456789m",
                             "--format=tekst", "-o", "-")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn(b"Naam          : " + b"A" * 35 + b"\r\n", done.stdout)
        self.assertIn(b"Projectnummer : 12345678\r\n", done.stdout)
        self.assertIn(b"--klant ingekort tot 35 tekens", done.stderr)
        self.assertIn(b"--project ingekort tot 8 tekens", done.stderr)
        # An overlong UTF-8 form of "A" is no letter A.
        overlong = "--klant=" + b"\xc1\x81B".decode("utf-8", "surrogateescape")
        # A two-digit year is no year 27; a currency sign of the code page no letter.
        for option in ("--klant=RADIO-BV", "--klant=€", "--klant=\u00a3", overlong,
                       "--project=12A", "--datum=31/02/2026", "--datum=2026-01-05",
                       "--datum=02/01/27", "--klant=A\x1b[2JB", "--klant=A\tB",
                       "--datum=1/1/2027\n"):
            with self.subTest(option=option):
                before = listing(self.dir)
                done = self.run_tool("print", SHORT_NAME, option)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(option.split("=")[0].encode(), done.stderr)
                # Control bytes are shown, never passed to the terminal.
                self.assertEqual(done.stderr.count(b"\n"), 2, done.stderr)
                self.assertNotIn(b"\x1b", done.stderr)
                self.assertNotIn(b"\t", done.stderr)
                self.assertEqual(listing(self.dir), before)

    def test_default_output_beside_the_list(self):
        os.mkdir(self.path("lijsten"))
        shutil.move(self.path(SHORT_NAME), self.path("lijsten/Radio.KM3"))
        done = self.run_tool("print", "lijsten/Radio.KM3")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read("lijsten/Radio.pdf")[:5], b"%PDF-")
        done = self.run_tool("print", "lijsten/Radio.KM3", "--format=tekst")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(self.read("lijsten/Radio.prn").startswith(b"       ****"))

    def test_usage_errors(self):
        for args in (["-o", "x.pdf", "--printer=p"], ["--print-format=raw"],
                     ["--printer=p", "--format=tekst"], ["--format=ps"], []):
            with self.subTest(args=args):
                before = listing(self.dir)
                done = self.run_tool("print", *([SHORT_NAME] if args else []), *args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(b"km3712-tool print", done.stderr)
                self.assertEqual(listing(self.dir), before)

    def test_a_plain_file_as_printer_gets_the_bytes_or_the_pdf(self):
        done = self.run_tool("print", SHORT_NAME, *GOLDEN_ARGS, "--printer=./lp.prn")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read("lp.prn"), self.golden)
        # A second PDF replaces the first: two in one file would be no PDF.
        for name in (SHORT_NAME, FULL_NAME):
            done = self.run_tool("print", name, "--printer=./lp.pdf", "--print-format=pdf")
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read("lp.pdf").count(b"%PDF-"), 1)
        self.assertEqual(pdf_pages(self.read("lp.pdf"))[0], FULL_PAGES)

    def test_a_device_or_file_printer_says_why_once(self):
        # The destination starts the message, once, its control bytes escaped.
        cases = (("/dev/full", b"/dev/full: printer fout: schijf vol\n"),
                 ("./geen\tmap/lp.prn", b"./geen\\tmap/lp.prn: printer is niet gereed: bestaat niet\n"))
        for printer, message in cases:
            with self.subTest(printer):
                done = self.run_tool("print", SHORT_NAME, "--printer=" + printer)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, message)

    def test_no_monospaced_font_makes_nothing(self):
        fonts = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, fonts, True)
        for name, config in (("no font", EMPTY_FONTCONFIG),
                             ("proportional", proportional_font_config(fonts))):
            with open(os.path.join(fonts, "fonts.conf"), "w") as f:
                f.write(config)
            env = {"FONTCONFIG_FILE": os.path.join(fonts, "fonts.conf")}
            for args in (["-o", "uit.pdf"], ["--printer=./lp.pdf", "--print-format=pdf"]):
                with self.subTest(name, args=args):
                    before = listing(self.dir)
                    done = self.run_tool("print", SHORT_NAME, *args, env=env)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn(b"uit.pdf" if "-o" in args else b"./lp.pdf", done.stderr)
                    self.assertIn("geen lettertype met vaste breedte", done.stderr.decode())
                    self.assertEqual(listing(self.dir), before)

    def tool_alone(self):
        """A copy of the tool in a folder of its own: the folder, the copy, and
        the place of the print program beside it."""
        alone = tempfile.mkdtemp(dir=self.dir)
        os.chmod(alone, 0o755)
        shutil.copy(tool_path(), alone)
        return (alone, os.path.join(alone, os.path.basename(tool_path())),
                os.path.join(alone, "km3712-print"))

    def test_a_print_program_that_cannot_be_run_makes_nothing(self):
        # The tool alone, with what stands beside it in the print program's place.
        crash = "#!/bin/sh\nkill -SEGV $$\n"
        cases = (("missing", None, 0o755, "km3712-print ontbreekt"),
                 ("writable for others", "copy", 0o775, "schrijfbaar voor anderen"),
                 ("the tool itself", "self", 0o755, "dit programma zelf"),
                 # The link is safe, where it leads is not: the folder there
                 # lets anyone swap the program.
                 ("a link into a folder others may write", "link out", 0o755,
                  "/open is schrijfbaar voor anderen"),
                 ("crashing", crash, 0o755, "afgebroken (signaal 11"),
                 # Making a PDF involves no printer: the reason must not blame one.
                 ("stalling", "#!/bin/sh\nprintf . >&3\nexec sleep 60\n", 0o755,
                  "het printprogramma gaf 10 s geen teken van leven bij het maken van de PDF"))
        for name, program, mode, reason in cases:
            with self.subTest(name):
                alone, tool, beside = self.tool_alone()
                if program == "copy":
                    shutil.copy(tool_path(), beside)
                elif program == "self":
                    os.symlink(tool, beside)
                elif program == "link out":
                    wide = os.path.join(alone, "open")
                    os.mkdir(wide)
                    os.chmod(wide, 0o777)
                    target = os.path.join(wide, "km3712-print")
                    shutil.copy(os.path.join(os.path.dirname(tool_path()), "km3712-print"), target)
                    os.chmod(target, 0o755)
                    os.symlink(target, beside)
                elif program is not None:
                    with open(beside, "w") as f:
                        f.write(program)
                if program not in (None, "self", "link out"):
                    os.chmod(beside, mode)
                before = listing(self.dir)
                done = subprocess.run([tool, "print", SHORT_NAME, "-o", "uit.pdf"], cwd=self.dir,
                                      capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(reason, done.stderr.decode())
                self.assertEqual(listing(self.dir), before)
                # The bytes need no print program.
                done = subprocess.run([tool, "print", SHORT_NAME, *GOLDEN_ARGS, "--format=tekst",
                                       "-o", "-"], cwd=self.dir, capture_output=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (0, self.golden))

    def test_the_print_program_gets_only_its_own_descriptors(self):
        # A descriptor the tool was given (here a file of the caller's) is
        # none of the print program's business: it gets its standard three
        # and the progress pipe, nothing more.
        _, tool, beside = self.tool_alone()
        seen = os.path.join(self.dir, "gezien.txt")
        with open(beside, "w") as f:
            f.write("#!/bin/sh\nfor fd in /proc/$$/fd/*; do echo ${fd##*/} $(readlink $fd); done"
                    " > %s\necho klaar >&2\nexit 2\n" % seen)
        os.chmod(beside, 0o755)
        with open(os.path.join(self.dir, "van-de-aanroeper"), "w") as caller:
            # Well above the descriptors the tool moves into place itself.
            high = os.dup2(caller.fileno(), 20)
            self.addCleanup(os.close, high)
            done = subprocess.run([tool, "print", SHORT_NAME, "-o", "uit.pdf"], cwd=self.dir,
                                  capture_output=True, timeout=60, pass_fds=[high])
        self.assertEqual(done.returncode, 2, done.stderr)
        with open(seen) as f:
            descriptors = dict(line.split(" ", 1) for line in f.read().splitlines())
        self.assertNotIn("van-de-aanroeper", " ".join(descriptors.values()))
        self.assertTrue({"0", "1", "2", "3"} <= set(descriptors), descriptors)

    def test_a_stop_ends_what_the_print_program_started(self):
        # Ctrl+C in a wait ends the print program with every process it
        # started, not it alone.
        _, tool, beside = self.tool_alone()
        started = os.path.join(self.dir, "gestart.pid")
        with open(beside, "w") as f:
            f.write("#!/bin/sh\nsleep 60 &\necho $! > %s\nprintf . >&3\nwait\n" % started)
        os.chmod(beside, 0o755)
        # A printer, so that the tool waits on the print program itself.
        run = subprocess.Popen([tool, "print", SHORT_NAME, "--printer=./lp.pdf",
                                "--print-format=pdf"], cwd=self.dir,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(started) or os.path.getsize(started) == 0:
            self.assertLess(time.monotonic(), deadline, "the double did not start")
            time.sleep(0.02)
        with open(started) as f:
            pid = int(f.read())
        self.addCleanup(lambda: os.path.exists("/proc/%d" % pid) and os.kill(pid, signal.SIGKILL))
        run.send_signal(signal.SIGINT)
        self.assertEqual(run.wait(timeout=5), -signal.SIGINT)
        deadline = time.monotonic() + 2
        while os.path.exists("/proc/%d" % pid) and not zombie(pid):
            self.assertLess(time.monotonic(), deadline, "process %d outlived the stop" % pid)
            time.sleep(0.02)

    def test_the_print_program_by_hand_leaves_descriptor_3_alone(self):
        # Its sign of life goes to its caller's pipe only, not into a file of
        # the user's that happens to be open on descriptor 3.
        program = os.path.join(os.path.dirname(tool_path()), "km3712-print")
        path = os.path.join(self.dir, "drie.txt")
        with open(path, "w") as three:
            # Never the same number, which dup2 would leave close-on-exec.
            high = os.dup2(three.fileno(), 20)
            self.addCleanup(os.close, high)

            def on_three():
                os.dup2(high, 3)
            done = subprocess.run([program, "--pdf"], input=self.golden, capture_output=True,
                                  timeout=60, preexec_fn=on_three, close_fds=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.startswith(b"%PDF-"))
        self.assertEqual(os.path.getsize(path), 0)


if __name__ == "__main__":
    run_tests("tool_print_e2e")
