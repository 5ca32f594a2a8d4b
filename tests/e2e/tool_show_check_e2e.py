"""km3712-tool show and check as processes: the findings each names, the
marks show puts beside a channel, and a clean list."""

import os
import subprocess
import sys

sys.dont_write_bytecode = True

from harness import run_tests
from tool_case import ToolCase, list_bytes, tool_path


class ShowAndCheck(ToolCase):
    # One finding of each kind: 450 MHz is outside the transmit band that
    # 150 MHz picked; 300 MHz has no transmit rule (and is outside it too);
    # 160.0013 MHz is off the 5 kHz raster.
    FINDINGS = {0: ("150.0", "150.0"), 1: ("450.0", "0"), 2: ("300.0", "0"),
                3: ("160.0013", "0"), 5: ("0", "155.0")}
    CLEAN = {0: ("150.0", "150.0"), 1: ("160.0125", "160.0125"), 7: ("155.0", "0")}

    def test_check_lists_each_finding(self):
        self.write("bad.km3", list_bytes(self.FINDINGS))
        self.write("good.km3", list_bytes(self.CLEAN))
        result = self.run_tool("check", "bad.km3", "good.km3")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout.decode().splitlines(), [
            "bad.km3: kanaal 1 zenden 450.0000 MHz: buiten de band 146-174 MHz",
            "bad.km3: kanaal 2 zenden 300.0000 MHz: buiten de band 146-174 MHz",
            "bad.km3: kanaal 2 zenden 300.0000 MHz: geen synthesizerinstelling: geen zendregel "
            "voor deze frequentie",
            "bad.km3: kanaal 3 zenden 160.0013 MHz: niet op het raster van 5 kHz: het EPROM "
            "geeft 160.00000 MHz",
            "bad.km3: zenden: niet alle kanalen liggen in de band 146-174 MHz (146-174 MHz: 2, "
            "440-470 MHz: 1, "
            "buiten elke band: 1)",
        ])

    def test_check_names_a_missing_test_file(self):
        self.write("good.km3", list_bytes(self.CLEAN))
        os.remove(self.path("VHF2TEST.KM3"))
        result = self.run_tool("check", "good.km3")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "good.km3: zenden: testkanaalbestand VHF2TEST.KM3 bestaat niet",
            "good.km3: ontvangen: testkanaalbestand VHF2TEST.KM3 bestaat niet"])

    def test_clean_list(self):
        self.write("good.km3", list_bytes(self.CLEAN))
        result = self.run_tool("check", "good.km3")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        result = self.run_tool("show", "good.km3")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "kanaal     zenden  band         ontvangen  band         opmerkingen",
            "     0   150.0000  146-174 MHz   150.0000  146-174 MHz",
            "     1   160.0125  146-174 MHz   160.0125  146-174 MHz",
            "     7   155.0000  146-174 MHz     0.0000"])
        self.assertEqual(len(self.run_tool("show", "good.km3", "--all").stdout.splitlines()), 129)

    def test_show_marks(self):
        self.write("bad.km3", list_bytes(self.FINDINGS))
        result = self.run_tool("show", "bad.km3")
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[1], "     0   150.0000  146-174 MHz   150.0000  146-174 MHz")
        self.assertEqual(lines[2], "     1   450.0000  440-470 MHz     0.0000"
                                   "               zenden: buiten de band 146-174 MHz")
        self.assertTrue(lines[3].startswith("     2   300.0000  -"), lines[3])
        self.assertTrue(lines[3].endswith("; zenden: geen synthesizerinstelling: geen zendregel "
                                          "voor deze frequentie"), lines[3])
        self.assertIn("zenden: niet op het raster van 5 kHz", lines[4])
        self.assertEqual(lines[5], "     5     0.0000                155.0000  146-174 MHz")


class StandardInput(ToolCase):
    """"-" as the list: standard input, named "standaardinvoer" in messages."""

    def test_lists_from_standard_input(self):
        listed = self.read("four_bands.km3")
        for args in (["show"], ["check"], ["hex", "-o", "-"]):
            with self.subTest(args=args):
                by_name = self.run_tool(*args, "four_bands.km3")
                piped = self.run_tool(*args, "-", input=listed)
                self.assertEqual(piped.returncode, by_name.returncode)
                self.assertTrue(piped.stdout == by_name.stdout.replace(b"four_bands.km3",
                                                                       b"standaardinvoer"))
                self.assertEqual(piped.stderr,
                                 by_name.stderr.replace(b"four_bands.km3", b"standaardinvoer"))

    def test_a_missing_test_file_names_standard_input(self):
        os.remove(self.path("VHF1TEST.KM3"))
        listed = self.read("four_bands.km3")
        by_name = self.run_tool("hex", "four_bands.km3", "-o", "-")
        piped = self.run_tool("hex", "-", "-o", "-", input=listed)
        self.assertEqual(piped.returncode, 1)
        self.assertIn(b"van standaardinvoer blijven leeg", piped.stderr)
        self.assertEqual(piped.stderr,
                         by_name.stderr.replace(b"four_bands.km3", b"standaardinvoer"))

    def test_refusals(self):
        cases = [
            (["show", "-"], b"x" * 100,
             "standaardinvoer: is geen lijstbestand: 100 bytes, geen veelvoud van 12\n"),
            (["show", "-"], bytes(1548),
             "standaardinvoer: is geen lijstbestand: meer dan 1536 bytes, meer dan 128 kanalen\n"),
            (["check", "-", "-"], b"",
             "km3712-tool check: standaardinvoer kan maar een keer worden gelezen\n"
             "Probeer 'km3712-tool check --help'.\n"),
            (["hex", "-", "--out-dir=."], b"",
             "km3712-tool hex: standaardinvoer heeft geen naam voor '--out-dir'\n"
             "Probeer 'km3712-tool hex --help'.\n"),
            (["import", "-"], b"kanaal,zenden,ontvangen\n",
             "km3712-tool import: standaardinvoer heeft geen naam voor de lijst; gebruik -o "
             "LIJST.km3\nProbeer 'km3712-tool import --help'.\n"),
        ]
        for args, data, message in cases:
            with self.subTest(args=args):
                result = self.run_tool(*args, input=data)
                self.assertEqual((result.returncode, result.stderr.decode()), (2, message))

    def test_import_from_standard_input(self):
        result = self.run_tool("import", "-", "-o", "plan.km3",
                               input=b"kanaal,zenden,ontvangen\n5,146.5,146.5\n")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.read("plan.km3"), list_bytes({5: ("146.5", "146.5")}))


class GivenNames(ToolCase):
    """Names from the command line are opened as the bytes they are; only a
    plain ASCII part is found whatever its case. Messages print them as
    given, control characters escaped so that a finding stays one line."""

    def test_names_with_bytes_above_127(self):
        listed = self.read("four_bands.km3")
        os.mkdir(self.path("jörg"))
        os.mkdir(self.path("tëst"))
        for name in ["VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"]:
            os.rename(self.path(name), os.path.join(self.path("tëst"), name))
        for name in ["café.km3", "jörg/klant.km3", b"caf\xe9.km3", "jörg/Klant.KM3"]:
            with open(os.path.join(os.fsencode(self.dir), os.fsencode(name)), "wb") as f:
                f.write(listed)
        expected = self.run_tool("show", "four_bands.km3").stdout
        for name in ["café.km3", "jörg/klant.km3", os.path.join(self.dir, "café.km3"),
                     b"caf\xe9.km3", "FOUR_BANDS.km3", "jörg/KLANT.km3"]:
            with self.subTest(name=name):
                shown = self.run_tool("show", name)
                self.assertEqual((shown.returncode, shown.stderr), (1, b""))
                self.assertTrue(shown.stdout == expected)
        missing = self.run_tool("show", "cafe\u0301.km3")
        self.assertEqual(missing.stderr.decode(), "cafe\u0301.km3: bestaat niet\n")
        made = self.run_tool("hex", "café.km3", "-o", "-", "--test-dir=tëst")
        self.assertIn(b"testkanalen zenden VHF1TEST.KM3, ontvangen UHFTEST.KM3", made.stderr)
        imported = self.run_tool("import", "-", "-o", "jörg/imp.km3",
                                 input=b"kanaal,zenden,ontvangen\n1,146.5,146.5\n")
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertEqual(self.run_tool("show", "jörg/imp.km3").returncode, 0)

    def test_a_folder_that_cannot_be_listed(self):
        """Search permission without read: the name in its own case is
        found, one in another case is said to be unsearchable there, not
        missing. Root reads any folder, so the tool runs as nobody then, by
        way of setpriv: it starts the tool with root's rights still in hand,
        so a build tree in a home only root may enter (as its own is)
        is no obstacle, and the tool alone runs as nobody, without root's
        groups."""
        os.mkdir(self.path("geheim"))
        self.write("geheim/klant.km3", self.read("four_bands.km3"))
        os.chmod(self.path("geheim/klant.km3"), 0o644)
        os.chmod(self.path("geheim"), 0o311 if os.getuid() != 0 else 0o711)
        os.chmod(self.dir, 0o711)
        as_another_user = (["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
                           if os.getuid() == 0 else [])
        for name, status, said in [
                ("geheim/klant.km3", 1, b""),
                ("geheim/KLANT.km3", 2, b"geheim/KLANT.km3: bestaat niet in deze schrijfwijze, en "
                 b"map geheim kan niet worden gelezen (geen toegang): dezelfde naam in andere "
                 b"hoofdletters is niet te zoeken\n")]:
            with self.subTest(name=name):
                shown = subprocess.run(as_another_user + [tool_path(), "show", name],
                                       cwd=self.dir, capture_output=True, timeout=60)
                self.assertEqual((shown.returncode, shown.stderr), (status, said))

    def test_control_characters_are_escaped(self):
        name = "a\nb\tc\x01.km3"
        with open(self.path(name), "wb") as f:
            f.write(self.read("four_bands.km3"))
        checked = self.run_tool("check", name, "weg\n.km3")
        self.assertEqual(checked.returncode, 2)
        lines = checked.stdout.decode().splitlines()
        self.assertGreater(len(lines), 3)
        for line in lines:
            self.assertTrue(line.startswith("a\\nb\\tc\\x01.km3: "), line)
        self.assertEqual(checked.stderr.decode(), "weg\\n.km3: bestaat niet\n")

    def test_a_test_folder_with_a_line_end_stays_one_line(self):
        folder = "a\nb"
        os.mkdir(self.path(folder))
        checked = self.run_tool("check", "four_bands.km3", "--test-dir=" + folder)
        self.assertEqual(checked.returncode, 1)
        lines = checked.stdout.decode().splitlines()
        test_lines = [line for line in lines if "testkanaalbestand" in line]
        self.assertEqual(len(test_lines), 2, lines)
        for line in test_lines:
            self.assertIn("testkanaalbestand a\\nb/", line)
            self.assertTrue(line.startswith("four_bands.km3: "), line)


if __name__ == "__main__":
    run_tests("tool_show_check_e2e")
