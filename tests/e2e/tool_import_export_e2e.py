"""km3712-tool export and import as processes, with CHIRP's own CSV driver
as the peer: CHIRP writes a file that import reads, and reads the file that
export writes. The driver comes from Debian's chirp package, unpacked in a
temporary directory and run under Debian's python3."""

import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest
from fractions import Fraction

sys.dont_write_bytecode = True

from harness import fixture_path, list_values, run_tests, tool_path

SYSTEM_PYTHON = "/usr/bin/python3"
CHIRP_MODULES = ["future", "six", "serial", "requests"]

# The driver opens files with "rU", which Python 3.11 refuses; only the "U"
# is dropped, nothing else of the driver changes.
CHIRP_PRELUDE = r"""
import builtins, json, sys
sys.path.insert(0, sys.argv[1])
_open = builtins.open
def _open_without_u(file, mode="r", *args, **kwargs):
    return _open(file, mode.replace("U", ""), *args, **kwargs)
builtins.open = _open_without_u
from chirp import chirp_common
from chirp.drivers import generic_csv
"""

CHIRP_WRITE = CHIRP_PRELUDE + r"""
radio = generic_csv.CSVRadio(None)
radio.erase_memory(0)
for m in json.loads(sys.argv[3]):
    mem = chirp_common.Memory()
    for key, value in m.items():
        setattr(mem, key, value)
    radio.set_memory(mem)
radio.save(sys.argv[2])
"""

CHIRP_READ = CHIRP_PRELUDE + r"""
radio = generic_csv.CSVRadio(sys.argv[2])
if radio.errors:
    sys.exit("CHIRP: %s" % radio.errors)
print(json.dumps([[m.number, m.freq, m.duplex, m.offset]
                  for m in radio.get_memories() if not m.empty]))
"""


def why_chirp_cannot_run(workdir):
    """A reason to skip, or None with CHIRP's package unpacked into workdir."""
    if not os.path.exists(SYSTEM_PYTHON):
        return "no " + SYSTEM_PYTHON
    missing = [m for m in CHIRP_MODULES
               if subprocess.run([SYSTEM_PYTHON, "-c", "import " + m],
                                 capture_output=True).returncode != 0]
    if missing:
        return "python3 lacks %s (Debian: python3-%s)" % (
            ", ".join(missing), ", python3-".join(missing))
    if not shutil.which("apt-get") or not shutil.which("dpkg-deb"):
        return "no apt-get or dpkg-deb to fetch the chirp package"
    fetched = subprocess.run(["apt-get", "download", "chirp"], cwd=workdir,
                             capture_output=True, text=True)
    debs = [f for f in os.listdir(workdir) if f.endswith(".deb")]
    if fetched.returncode != 0 or not debs:
        return "the chirp package cannot be had: " + (fetched.stderr.strip() or "no .deb")
    subprocess.run(["dpkg-deb", "-x", os.path.join(workdir, debs[0]),
                    os.path.join(workdir, "root")], check=True)
    if not os.path.exists(os.path.join(workdir, "root", "usr", "lib", "python3",
                                       "dist-packages", "chirp", "drivers",
                                       "generic_csv.py")):
        return "the chirp package holds no generic CSV driver"
    return None


def hz(text):
    return int(Fraction(text) * 1000000)


class CsvWithChirp(unittest.TestCase):
    skip_reason = None

    @classmethod
    def setUpClass(cls):
        cls.chirp_dir = tempfile.mkdtemp(prefix="km3712-chirp-")
        cls.skip_reason = why_chirp_cannot_run(cls.chirp_dir)
        if cls.skip_reason:
            print("tool_import_export_e2e: CHIRP tests skipped: " + cls.skip_reason)
        cls.packages = os.path.join(cls.chirp_dir, "root", "usr", "lib", "python3",
                                    "dist-packages")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.chirp_dir, ignore_errors=True)

    def setUp(self):
        if self.skip_reason:
            self.skipTest(self.skip_reason)
        self.dir = tempfile.mkdtemp(prefix="km3712-csv-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def chirp(self, script, *args):
        done = subprocess.run([SYSTEM_PYTHON, "-c", script, self.packages] + list(args),
                              capture_output=True, text=True, cwd=self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def tool(self, *args):
        return subprocess.run([tool_path()] + list(args), capture_output=True, text=True,
                              cwd=self.dir)

    def test_import_reads_what_chirp_writes(self):
        memories = [
            {"number": 0, "freq": 146520000},
            {"number": 1, "freq": 146940000, "duplex": "-", "offset": 600000, "name": "RELAIS",
             "tmode": "Tone", "rtone": 100.0},
            {"number": 2, "freq": 446006250, "duplex": "+", "offset": 5000000},
            {"number": 3, "freq": 145500000, "duplex": "split", "offset": 440100000},
            {"number": 4, "freq": 146000000, "duplex": "off", "comment": "alleen luisteren"},
            {"number": 200, "freq": 146000000},
        ]
        csv = os.path.join(self.dir, "chirp.csv")
        self.chirp(CHIRP_WRITE, csv, json.dumps(memories))
        done = self.tool("import", "chirp.csv", "-o", "LIJST.km3")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("chirp.csv: Location 200 overgeslagen: de radio heeft kanalen 0 tot en met "
                      "127\n", done.stderr)
        self.assertIn("chirp.csv: Name, Tone, rToneFreq, Comment: de radio houdt deze kolommen "
                      "niet bij; hun waarden zijn niet overgenomen\n", done.stderr)
        with open(os.path.join(self.dir, "LIJST.km3"), "rb") as f:
            values = list_values(f.read())
        expected = {0: ("146.52", "146.52"), 1: ("146.34", "146.94"),
                    2: ("451.00625", "446.00625"), 3: ("440.1", "145.5"), 4: ("0", "146")}
        for n in range(128):
            tx, rx = expected.get(n, ("0", "0"))
            # the entry screen's reading: the exact value cut to 40 bits
            for got, text in ((values[2 * n], tx), (values[2 * n + 1], rx)):
                self.assertLessEqual(got, Fraction(text), n)
                self.assertLess(Fraction(text) - got, Fraction(text) / 2 ** 39 + Fraction(1, 10**30), n)

    def test_chirp_reads_what_export_writes(self):
        with open(fixture_path("four_bands.km3"), "rb") as f:
            values = list_values(f.read())
        done = self.tool("export", fixture_path("four_bands.km3"), "--chirp", "-o", "out.csv")
        # four_bands has transmit-only channels: left out with a warning
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("zenden zonder ontvangen past niet in CHIRP's formaat", done.stderr)
        read = json.loads(self.chirp(CHIRP_READ, os.path.join(self.dir, "out.csv")))
        seen = set()
        for number, freq, duplex, offset in read:
            seen.add(number)
            tx = {"": freq, "+": freq + offset, "-": freq - offset, "split": offset,
                  "off": 0}[duplex]
            self.assertEqual(freq, round(values[2 * number + 1] * 1000000), number)
            self.assertEqual(tx, round(values[2 * number] * 1000000), number)
        for n in range(128):
            if values[2 * n + 1] != 0:
                self.assertIn(n, seen)
        duplexes = {d for _, _, d, _ in read}
        self.assertTrue({"", "off", "split", "-"} <= duplexes, duplexes)


class LittleMemory(unittest.TestCase):
    """Big or endless input read in little memory: the CSV row by row up to
    its first fault, every reader capped; an exhausted heap is one message
    and status 2, never an abort."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="km3712-memory-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def limited(self, kilobytes, *args):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (kilobytes << 10, kilobytes << 10))
        return subprocess.run([tool_path(), *args], capture_output=True, cwd=self.dir,
                              preexec_fn=limit, timeout=120)

    def test_under_a_memory_limit(self):
        if self.limited(30000, "--version").returncode != 0:
            self.skipTest("this build does not run under a memory limit (a sanitizer)")
        with open(os.path.join(self.dir, "plan.csv"), "wb") as f:
            f.write(b"kanaal,zenden,ontvangen\n1,x,\n" + b"2,146.5,\n" * 2000000)
        done = self.limited(30000, "import", "plan.csv")
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (2, 'plan.csv: regel 2, cel 2 (zenden): "x" is geen getal\n'))
        for kilobytes in (20000, 30000, 60000):
            with self.subTest(kilobytes=kilobytes):
                done = self.limited(kilobytes, "sum", "/dev/zero")
                self.assertEqual(done.returncode, 2)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(done.stderr.decode(), [
                    "km3712-tool: niet genoeg geheugen; niet gedaan\n",
                    "/dev/zero: is te groot voor een EPROM-beeld\n"])

    def test_a_million_rows(self):
        # A plain list ends with its 128th channel; CHIRP's rows beyond the
        # radio's are counted, not kept.
        peaks = []
        for rows in (1000, 1000000):
            with open(os.path.join(self.dir, "chirp.csv"), "wb") as f:
                f.write(b"Location,Frequency\n")
                for start in range(0, rows, 1000):
                    f.write(b"".join(b"%d,146.5\n" % n for n in range(start, start + 1000)))
            status, error, peak = self.tool_with_peak("import", "chirp.csv", "-o", "c.km3")
            self.assertEqual(status, 1)
            self.assertIn("Location 128, 129, 130", error)
            self.assertIn(" en %d meer overgeslagen" % (rows - 148), error)
            peaks.append(peak)
        # The child's peak starts from what this process holds: the growth
        # is the tool's.
        self.assertLess(peaks[1] - peaks[0], 8192, peaks)

    def tool_with_peak(self, *args):
        env = dict(os.environ, ASAN_OPTIONS="quarantine_size_mb=0:detect_leaks=0")
        tool = subprocess.Popen([tool_path(), *args], cwd=self.dir, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env)
        error = tool.stderr.read().decode()
        tool.stderr.close()
        _, status, usage = os.wait4(tool.pid, 0)
        tool.returncode = os.waitstatus_to_exitcode(status)
        return tool.returncode, error, usage.ru_maxrss


class CsvCommands(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="km3712-csv-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def tool(self, *args):
        return subprocess.run([tool_path()] + list(args), capture_output=True, cwd=self.dir)

    def test_round_trip_gives_the_list_back_byte_for_byte(self):
        shutil.copy(fixture_path("four_bands.km3"), self.dir)
        for options in ([], ["--semicolon"]):
            done = self.tool("export", "four_bands.km3", "-o", "plan.csv", *options)
            self.assertEqual(done.returncode, 0, done.stderr)
            done = self.tool("import", "plan.csv")
            self.assertEqual(done.returncode, 1)  # four_bands holds out-of-band channels
            self.assertIn(b"plan.km3: kanaal 1 ontvangen 70.0000 MHz: buiten de band",
                          done.stderr)
            with open(os.path.join(self.dir, "plan.km3"), "rb") as a, \
                    open(fixture_path("four_bands.km3"), "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_values_of_fourteen_digits_come_back(self):
        # The first text of 14 digits that reads back to these bytes is the
        # exact value of the next six-byte value; the one after it is exact.
        data = bytearray(1536)
        data[0:6] = bytes.fromhex("a7c756ba9fd7")
        with open(os.path.join(self.dir, "big.km3"), "wb") as f:
            f.write(data)
        done = self.tool("export", "big.km3", "-o", "big.csv")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        with open(os.path.join(self.dir, "big.csv"), "rb") as f:
            self.assertEqual(f.read(), b"kanaal,zenden,ontvangen\n0,-463048878948.01,\n")
        done = self.tool("import", "big.csv", "-o", "back.km3")
        self.assertEqual(done.returncode, 1, done.stderr)  # outside every band
        with open(os.path.join(self.dir, "back.km3"), "rb") as f:
            self.assertEqual(f.read(), bytes(data))

    def test_dutch_spreadsheet(self):
        done = self.tool("import", fixture_path("klantlijst.csv"), "-o", "KLANT.km3")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        done = self.tool("export", "KLANT.km3")
        self.assertEqual(done.stdout, b"kanaal,zenden,ontvangen\n0,146.0125,146.0125\n"
                                      b"1,146.025,146.625\n2,146.0375,\n10,,146.1\n")

    def test_bad_input_writes_nothing(self):
        cases = [
            (b"kanaal;zenden;ontvangen\n1;146,5;\n1;147;\n",
             b"plan.csv: regel 3, cel 1 (kanaal): kanaal 1 staat al op regel 2\n"),
            (b"kanaal,zenden,ontvangen\n1,14x,\n",
             b"plan.csv: regel 2, cel 2 (zenden): \"14x\" is geen getal\n"),
            (bytes(1536), b"plan.csv: regel 1: geen tekstbestand (teken 0)\n"),
            ("kanaal,zenden,ontvangen\n".encode("utf-16-le"),
             b"plan.csv: UTF-16-tekst; sla het bestand op als CSV in UTF-8\n"),
            (b"kanaal,zenden,ontvangen\n" + b" " * (16 << 20),
             b"plan.csv: regel 2: langer dan 65536 tekens; zo'n regel heeft geen lijst\n"),
            (b"kanaal,zenden,ontvangen\n" + b"".join(b"%d,146.5,\n" % n for n in range(128)) +
             b"\n\n1,146.5,\n",
             b"plan.csv: regel 132: nog een regel na alle 128 kanalen; een lijst heeft er niet "
             b"meer\n"),
        ]
        with open(os.path.join(self.dir, "plan.km3"), "wb") as f:
            f.write(b"old")
        for data, message in cases:
            with open(os.path.join(self.dir, "plan.csv"), "wb") as f:
                f.write(data)
            done = self.tool("import", "plan.csv")
            self.assertEqual(done.returncode, 2)
            self.assertEqual(done.stderr, message)
            with open(os.path.join(self.dir, "plan.km3"), "rb") as f:
                self.assertEqual(f.read(), b"old")
        done = self.tool("import", "missing.csv")
        self.assertEqual(done.returncode, 2)
        done = self.tool("export", "missing.km3", "--bogus")
        self.assertEqual(done.returncode, 2)
        self.assertEqual(sorted(os.listdir(self.dir)), ["plan.csv", "plan.km3"])

    def test_help_shows_an_example(self):
        done = self.tool("import", "--help")
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"km3712-tool import klant.csv -o KLANT.km3", done.stdout)
        done = self.tool("export", "--help")
        self.assertIn(b"--semicolon", done.stdout)


if __name__ == "__main__":
    run_tests("tool_import_export_e2e")
