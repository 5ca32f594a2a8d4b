"""F6 and km3712-tool print through a private CUPS with a queue of each kind,
each to a socket the test listens on: a raw queue gets the printout's bytes;
cups-filters' Generic PDF Printer a PDF with one page per printout page and
the page's lines as its text; the Generic PostScript Printer PostScript with
the right page count; the IPP Everywhere raster driver PWG raster, one page
per printout page, none blank. Then CUPS-PDF's virtual printer as a whole,
--print-format against the queue's kind, text-only queues, and the failures:
no monospaced font, a server that stops answering in the middle of a job, a
queue that refuses PDF, a print program that is missing or crashes."""

import os
import pwd
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True

from harness import END_BOUND, ENDS, MAIN_MENU, Session, load_list, run_tests, tool_path
from print_cups_e2e import CUPS_BOUND, JOB_TIMEOUT, PrivateCups, PrivateCupsTestCase
from print_pdf import (FULL_NAME, FULL_PAGES, KLANT, PROJECT, SHORT_NAME, inked_pixels, pages_of,
                       pdf_metadata, pdf_pages, postscript_as_pdf, postscript_pages, printout_text,
                       pwg_raster_pages, significant, write_lists)
from printout import print_list
from tool_print_e2e import EMPTY_FONTCONFIG, proportional_font_config

PRINTER_FAULT = "Printer fout - Druk een toets"
LISTS = ((SHORT_NAME, 1), (FULL_NAME, FULL_PAGES))
LETTER = (612.0, 792.0)
A4 = (595.3, 841.9)

# A driver whose printer takes plain text alone: CUPS refuses a PDF for it.
TEXT_ONLY_PPD = """\
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KMTEXT.PPD"
*Manufacturer: "Test"
*Product: "(Text Only Test)"
*ModelName: "Text Only Test"
*ShortNickName: "Text Only Test"
*NickName: "Text Only Test"
*PSVersion: "(3010.000) 0"
*cupsVersion: 2.4
*cupsFilter2: "text/plain text/plain 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: ""
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: ""
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
"""

# name: the driver (None: a raw queue)
DRIVERS = {
    "rauw": None,
    "pdf": "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd",
    "postscript": "drv:///sample.drv/generic.ppd",
    "raster": "drv:///cupsfilters.drv/pwgrast.ppd",
}
CUPS_PDF = "virtueel"
CUPS_PDF_DRIVER = "lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd"
TEXT_ONLY = "tekst"  # the driver above
GENERIC_TEXT = "tekstprinter"  # cups-filters' Generic Text-Only Printer
GENERIC_TEXT_DRIVER = "drv:///cupsfilters.drv/textonly.ppd"
CUPS_PDF_JOB_FILE = "KM3712_kanaallijst.pdf"  # the job's name, as CUPS-PDF makes it


def why_drivers_are_missing():
    for path, package in (("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd", "cups-filters"),
                          ("/usr/lib/cups/filter/rastertopwg", "cups-filters"),
                          ("/usr/lib/cups/backend/cups-pdf", "printer-driver-cups-pdf"),
                          ("/usr/bin/pdftotext", "poppler-utils"),
                          ("/usr/bin/gs", "ghostscript")):
        if not os.path.exists(path):
            return "%s is not installed (package %s)" % (path, package)
    return None


def cups_pdf_folder():
    """Where CUPS-PDF writes the jobs of this user: its configuration's Out,
    else its default."""
    user = pwd.getpwuid(os.getuid())
    out = "${HOME}/PDF"
    try:
        with open("/etc/cups/cups-pdf.conf") as f:
            for line in f:
                words = line.split(None, 1)
                if len(words) == 2 and words[0] == "Out":
                    out = words[1].strip()
    except FileNotFoundError:
        pass
    return out.replace("${HOME}", user.pw_dir).replace("${USER}", user.pw_name)


class SilentProxy:
    """The print server's socket behind a relay that stops passing anything on,
    either way, once a PDF starts going through: a server that stops
    answering in the middle of a job. Later connections are taken and never
    answered."""

    def __init__(self, target):
        self.target = target
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen()
        self.address = "127.0.0.1:%d" % self.server.getsockname()[1]
        self.silent = threading.Event()
        self.held = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            self.held.append(client)
            if not self.silent.is_set():
                threading.Thread(target=self._relay, args=(client,), daemon=True).start()

    def _relay(self, client):
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        upstream.connect(self.target)
        self.held.append(upstream)
        while not self.silent.is_set():
            ready, _, _ = select.select([client, upstream], [], [], 0.1)
            for side in ready:
                data = side.recv(65536)
                if not data:
                    return
                if side is client and b"%PDF-" in data:
                    self.silent.set()
                    return
                (upstream if side is client else client).sendall(data)

    def close(self):
        self.server.close()
        for s in self.held:
            s.close()


class PrintByKindOfQueue(PrivateCupsTestCase):
    suite = "print_drivers_e2e"

    @classmethod
    def why_skipped(cls):
        return super().why_skipped() or why_drivers_are_missing()

    @classmethod
    def start_cups(cls):
        cls.listeners = {name: cls.listen() for name in list(DRIVERS) + [TEXT_ONLY, GENERIC_TEXT]}
        cups = PrivateCups("socket://127.0.0.1:%d/?snmp=false" % cls.listeners["rauw"].port)
        for name, driver in DRIVERS.items():
            command = ["lpadmin", "-p", name, "-E", "-v",
                       "socket://127.0.0.1:%d/?snmp=false" % cls.listeners[name].port]
            cups.run(command + (["-m", driver] if driver else []))
        cups.run(["lpadmin", "-p", CUPS_PDF, "-E", "-v", "cups-pdf:/", "-m", CUPS_PDF_DRIVER])
        ppd = os.path.join(cups.dir, "text-only.ppd")
        with open(ppd, "w") as f:
            f.write(TEXT_ONLY_PPD)
        cups.run(["lpadmin", "-p", TEXT_ONLY, "-E", "-v",
                  "socket://127.0.0.1:%d/?snmp=false" % cls.listeners[TEXT_ONLY].port, "-P", ppd])
        cups.run(["lpadmin", "-p", GENERIC_TEXT, "-E", "-v",
                  "socket://127.0.0.1:%d/?snmp=false" % cls.listeners[GENERIC_TEXT].port,
                  "-m", GENERIC_TEXT_DRIVER])
        return cups

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="km3712-drivers-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        write_lists(self.dir)

    def assert_page_texts(self, texts, pages):
        """Each page's text, as the PDF gives it back, is that printout page's."""
        for number, (text, page) in enumerate(zip(texts, pages), 1):
            self.assertEqual(significant(text.splitlines()), significant(page), "page %d" % number)

    # -- the two ways to print ------------------------------------------------

    def session(self, queue, binary=None, extra=()):
        s = Session(args=["--printer=" + queue, *extra], binary=binary,
                    files=[os.path.join(self.dir, SHORT_NAME), os.path.join(self.dir, FULL_NAME)])
        s.start()
        self.addCleanup(s.close)
        s.wait_for(MAIN_MENU)
        return s

    def print_with_f6(self, queue, list_name, extra=()):
        """F6 of the list; gives the printout F6 makes (from the tool, for the
        date on the screen)."""
        s = self.session(queue, extra=extra)
        load_list(s, list_name[:-4])
        date_text = print_list(s)
        s.wait_for(MAIN_MENU)
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)
        return printout_text(os.path.join(self.dir, list_name), date_text)

    def print_with_tool(self, queue, list_name, extra=()):
        done = subprocess.run([tool_path(), "print", list_name, "--klant=" + KLANT,
                               "--project=" + PROJECT, "--printer=" + queue, *extra],
                              cwd=self.dir, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        date_text = time.strftime("%d/%m/%Y")
        return printout_text(os.path.join(self.dir, list_name), date_text)

    def received(self, queue, already):
        """What the queue's printer received for the next job, once CUPS
        reports it completed."""
        listener = self.listeners[queue]
        deadline = time.monotonic() + JOB_TIMEOUT * 2
        while len(listener.received()) <= already or self.cups.jobs_of(queue, "not-completed"):
            if time.monotonic() > deadline:
                self.fail("no completed job on %s (%d received, %d before; jobs %r); cupsd log:\n%s"
                          % (queue, len(listener.received()), already,
                             self.cups.run(["lpstat", "-W", "all", "-l", "-o"]).stdout,
                             self.cups.log()[-1500:]))
            time.sleep(0.1)
        return listener.received()[already]

    # -- what each kind of printer must receive --------------------------------

    def check(self, queue, data, printout):
        pages = pages_of(printout)
        if queue == "rauw":
            self.assertTrue(data == printout, "the raw queue's printer received %r" % data[:200])
        elif queue == "pdf":
            # The driver wraps the document in the printer's job language.
            self.assertIn(b"%PDF-", data[:4096])
            data = data[data.index(b"%PDF-"):]
            count, sizes, texts = pdf_pages(data)
            self.assertEqual(count, len(pages))
            self.assert_page_texts(texts, pages)
            meta = pdf_metadata(data)
            self.assertEqual((meta.get("Title"), meta.get("Subject")),
                             ("KM3712 kanalenlijst", "RADIO B.V."))
            # The queue's default medium.
            for width, height in sizes:
                self.assertAlmostEqual(width, LETTER[0], delta=1)
                self.assertAlmostEqual(height, LETTER[1], delta=1)
        elif queue == "postscript":
            self.assertTrue(data.startswith(b"%!PS"), data[:40])
            self.assertEqual(postscript_pages(data), len(pages))
            # Text in an embedded font, not a picture of each page.
            self.assertLess(len(data), 200 * 1024)
            count, _, texts = pdf_pages(postscript_as_pdf(data))
            self.assertEqual(count, len(pages))
            self.assert_page_texts(texts, pages)
        elif queue == "raster":
            raster = pwg_raster_pages(data)
            self.assertEqual(len(raster), len(pages))
            self.assertTrue(all(drawn for _, _, drawn in raster), raster)

    def test_each_kind_of_queue_through_f6_and_the_tool(self):
        for queue in DRIVERS:
            for list_name, _ in LISTS:
                for way, print_it in (("F6", self.print_with_f6), ("tool", self.print_with_tool)):
                    with self.subTest(queue=queue, list=list_name, way=way):
                        already = len(self.listeners[queue].received())
                        printout = print_it(queue, list_name)
                        self.check(queue, self.received(queue, already), printout)

    def test_print_format_overrides_the_kind(self):
        # The bytes to a queue with a driver, a PDF to a raw one.
        cases = (("pdf", "--print-format=raw", "rauw"), ("rauw", "--print-format=pdf", "pdf"))
        for queue, option, received_as in cases:
            for way, print_it in (("F6", self.print_with_f6), ("tool", self.print_with_tool)):
                with self.subTest(queue=queue, option=option, way=way):
                    already = len(self.listeners[queue].received())
                    printout = print_it(queue, FULL_NAME, extra=[option])
                    data = self.received(queue, already)
                    if received_as == "rauw":
                        self.assertTrue(data == printout, data[:200])
                    else:
                        self.assertEqual(pdf_pages(data)[0], FULL_PAGES)

    def test_an_empty_printer_is_the_default_destination(self):
        self.cups.run(["lpadmin", "-d", "rauw"])
        already = len(self.listeners["rauw"].received())
        printout = self.print_with_tool("", SHORT_NAME)
        self.assertTrue(self.received("rauw", already) == printout)
        # The user's own default comes first, as lp has it: PRINTER, then LPDEST.
        self.cups.run(["lpadmin", "-d", "pdf"])
        for variable in ("PRINTER", "LPDEST"):
            with self.subTest(variable):
                os.environ[variable] = "rauw"
                try:
                    already = len(self.listeners["rauw"].received())
                    printout = self.print_with_tool("", SHORT_NAME)
                    self.assertTrue(self.received("rauw", already) == printout)
                finally:
                    del os.environ[variable]

    def test_cups_pdf_writes_the_pages_of_the_printout(self):
        out_dir = cups_pdf_folder()
        target = os.path.join(out_dir, CUPS_PDF_JOB_FILE)
        if os.path.exists(target):
            # Somebody's own file of that name is put back afterwards.
            kept = target + ".km3712-e2e"
            os.rename(target, kept)
            self.addCleanup(os.replace, kept, target)
        for list_name, pages in LISTS:
            with self.subTest(list=list_name):
                if os.path.exists(target):
                    os.remove(target)
                printout = self.print_with_tool(CUPS_PDF, list_name)
                deadline = time.monotonic() + JOB_TIMEOUT * 2
                while not os.path.exists(target) or self.cups.jobs_of(CUPS_PDF, "not-completed"):
                    if time.monotonic() > deadline:
                        self.fail("CUPS-PDF wrote nothing into %s:\n%s" % (out_dir, self.cups.log()))
                    time.sleep(0.2)
                with open(target, "rb") as f:
                    pdf = f.read()
                os.remove(target)
                count, _, texts = pdf_pages(pdf)
                self.assertEqual(count, pages)
                for page in range(1, count + 1):
                    self.assertGreater(inked_pixels(pdf, page), 100, "page %d is blank" % page)
                # Searchable: the text of each page is the printout's.
                self.assert_page_texts(texts, pages_of(printout))

    # -- failures ---------------------------------------------------------------

    def expect_printer_fault(self, s):
        """The message, and the screen's lines with the reason under it."""
        lines = s.wait_for(PRINTER_FAULT, timeout=2 * CUPS_BOUND + 10)
        self.assertEqual(lines[12][8:8 + len(PRINTER_FAULT)], PRINTER_FAULT)
        self.assertNotEqual(lines[13][8:78].strip(), "", "no reason under the message")
        s.send("x")
        s.wait_for(MAIN_MENU)
        # The list is still there: it prints to a file as it did.
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)
        return lines

    def test_no_monospaced_font_is_a_printer_fault_with_nothing_sent(self):
        # No font at all, and a proportional font alone, which fontconfig
        # offers when a monospaced one is asked for.
        for name, config in (("no font", EMPTY_FONTCONFIG),
                             ("proportional", proportional_font_config(self.dir))):
            with self.subTest(name):
                path = os.path.join(self.dir, "fonts.conf")
                with open(path, "w") as f:
                    f.write(config)
                os.environ["FONTCONFIG_FILE"] = path
                self.addCleanup(os.environ.pop, "FONTCONFIG_FILE", None)
                jobs = len(self.cups.jobs_of("pdf", "all"))
                s = self.session("pdf")
                load_list(s, SHORT_NAME[:-4])
                print_list(s)
                lines = self.expect_printer_fault(s)
                self.assertIn("vaste breedte", lines[13])
                done = subprocess.run([tool_path(), "print", SHORT_NAME, "--printer=pdf"],
                                      cwd=self.dir, capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertIn(b"pdf: printer fout: geen lettertype met vaste breedte", done.stderr)
                self.assertEqual(len(self.cups.jobs_of("pdf", "all")), jobs)

    def test_a_queue_that_takes_text_but_no_pdf(self):
        # Under auto it gets the printout's own bytes, as a dot-matrix printer would.
        for queue in (TEXT_ONLY, GENERIC_TEXT):
            for way, print_it in (("F6", self.print_with_f6), ("tool", self.print_with_tool)):
                with self.subTest(queue=queue, way=way):
                    already = len(self.listeners[queue].received())
                    printout = print_it(queue, FULL_NAME)
                    data = self.received(queue, already)
                    self.assertTrue(data == printout, data[:200])
        # A PDF asked for all the same is refused, and the way out is named.
        s = self.session(TEXT_ONLY, extra=["--print-format=pdf"])
        load_list(s, SHORT_NAME[:-4])
        print_list(s)
        lines = self.expect_printer_fault(s)
        self.assertIn("--print-format=raw", lines[13])
        already = len(self.listeners[TEXT_ONLY].received())
        done = subprocess.run([tool_path(), "print", SHORT_NAME, "--printer=" + TEXT_ONLY,
                               "--print-format=pdf"], cwd=self.dir, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertIn(TEXT_ONLY.encode() + b": printer fout", done.stderr)
        self.assertIn(b"--print-format=raw", done.stderr)
        time.sleep(0.5)
        self.assertEqual(len(self.listeners[TEXT_ONLY].received()), already)
        self.assertEqual(self.cups.jobs_of(TEXT_ONLY, "not-completed"), [])

    def test_a_server_that_stops_answering_mid_job(self):
        proxy = SilentProxy(self.cups.socket)
        self.addCleanup(proxy.close)
        os.environ["CUPS_SERVER"] = proxy.address
        self.addCleanup(os.environ.__setitem__, "CUPS_SERVER", self.cups.socket)
        already = len(self.listeners["pdf"].received())
        s = self.session("pdf")
        load_list(s, FULL_NAME[:-4])
        print_list(s)
        while not proxy.silent.is_set():
            time.sleep(0.01)
        silent = time.monotonic()
        s.wait_for(PRINTER_FAULT, timeout=2 * CUPS_BOUND)
        # Given up within the bound of a stall (and the screen's refresh).
        self.assertLess(time.monotonic() - silent, CUPS_BOUND + 1)
        self.expect_printer_fault(s)
        # Ctrl+C, SIGTERM and a hang-up end the program at once in that wait.
        for name, end, code in ENDS:
            with self.subTest(end=name):
                proxy.silent.clear()
                s = self.session("pdf")
                print_list(s)
                deadline = time.monotonic() + CUPS_BOUND
                while not proxy.silent.is_set() and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(proxy.silent.is_set())
                end(s)
                self.assertEqual(s.wait_exit(timeout=END_BOUND), code, s.dump())
        # The tool: the same message, and a signal ends it at once.
        proxy.silent.clear()
        tool = subprocess.Popen([tool_path(), "print", FULL_NAME, "--printer=pdf"], cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + CUPS_BOUND
        while not proxy.silent.is_set() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(proxy.silent.is_set())
        tool.terminate()
        started = time.monotonic()
        tool.communicate(timeout=END_BOUND + 5)
        self.assertLess(time.monotonic() - started, END_BOUND)
        self.assertEqual(tool.returncode, -15)
        self.assertEqual(len(self.listeners["pdf"].received()), already)

    def test_an_lpoptions_instance_gives_its_options(self):
        # As lp takes ~/.cups/lpoptions: the instance's copies and paper.
        home = tempfile.mkdtemp(dir=self.dir)
        os.mkdir(os.path.join(home, ".cups"))
        with open(os.path.join(home, ".cups", "lpoptions"), "w") as f:
            f.write("Dest pdf/dubbel copies=2 media=Letter\n"
                    "Dest pdf/a4 media=A4\n"
                    "Dest pdf/duplex sides=two-sided-long-edge\n")
        self.addCleanup(os.environ.__setitem__, "HOME", os.environ["HOME"])
        os.environ["HOME"] = home
        cases = (("pdf/dubbel", 2 * FULL_PAGES, LETTER), ("pdf/a4", FULL_PAGES, A4),
                 ("pdf/duplex", FULL_PAGES, LETTER))
        for queue, pages, paper in cases:
            for way, print_it in (("F6", self.print_with_f6), ("tool", self.print_with_tool)):
                with self.subTest(queue=queue, way=way):
                    already = len(self.listeners["pdf"].received())
                    before = set(self.cups.jobs_of("pdf", "all"))
                    print_it(queue, FULL_NAME)
                    data = self.received("pdf", already)
                    count, sizes, _ = pdf_pages(data[data.index(b"%PDF-"):])
                    self.assertEqual(count, pages)
                    for width, height in sizes:
                        self.assertAlmostEqual(width, paper[0], delta=1)
                        self.assertAlmostEqual(height, paper[1], delta=1)
                    # The filters were given the job's sides, as lp gives them.
                    (job,) = [j.rsplit("-", 1)[1]
                              for j in set(self.cups.jobs_of("pdf", "all")) - before]
                    # The server may log the filters' lines after the job's end.
                    deadline = time.monotonic() + JOB_TIMEOUT
                    while True:
                        options = [line for line in self.cups.log_lines()
                                   if "[Job %s] argv[5]" % job in line]
                        if options or time.monotonic() > deadline:
                            break
                        time.sleep(0.1)
                    self.assertTrue(options)
                    for line in options:
                        self.assertEqual("sides=two-sided-long-edge" in line,
                                         queue == "pdf/duplex", line)

    def test_no_print_library_enters_the_program(self):
        s = self.session("pdf")
        pid = s.program_pid()
        load_list(s, SHORT_NAME[:-4])
        already = len(self.listeners["pdf"].received())
        print_list(s)
        s.wait_for(MAIN_MENU)
        self.received("pdf", already)
        with open("/proc/%d/maps" % pid) as f:
            maps = f.read()
        for library in ("libcups", "libcairo", "libfontconfig", "libqpdf", "libpaper"):
            self.assertNotIn(library, maps)
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_a_print_program_that_cannot_run_is_a_printer_fault(self):
        # km3712 alone, with nothing or a crashing double in the print program's place.
        for name, program, reason in (("missing", None, "km3712-print ontbreekt"),
                                      ("crashing", "#!/bin/sh\nkill -SEGV $$\n", "signaal 11")):
            with self.subTest(name):
                alone = tempfile.mkdtemp(dir=self.dir)
                os.chmod(alone, 0o755)
                shutil.copy(os.environ["KM3712_BINARY"], alone)
                if program:
                    with open(os.path.join(alone, "km3712-print"), "w") as f:
                        f.write(program)
                    os.chmod(os.path.join(alone, "km3712-print"), 0o755)
                s = self.session("rauw", binary=os.path.join(alone, "km3712"))
                load_list(s, SHORT_NAME[:-4])
                print_list(s)
                lines = self.expect_printer_fault(s)
                self.assertIn(reason, lines[13])

if __name__ == "__main__":
    run_tests("print_drivers_e2e")
