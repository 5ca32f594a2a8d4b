"""The man pages and the bash completion: lint-clean under groff and mandoc,
and in step with what the programs' own --help says."""

import os
import re
import shutil
import tempfile
import unittest

from install_common import (BUILD_DIR, MAN_PAGES, PROGRAMS, SOURCE_DIR, render_man_page, run,
                            run_tests)

MAN_DIR = os.path.join(BUILD_DIR, "man")
COMPLETION = os.path.join(SOURCE_DIR, "dist", "km3712-tool.bash")
TOOL = os.path.join(BUILD_DIR, "km3712-tool")

# Completes a command line as bash would: the line, then its words as bash
# splits them ("=" a word of its own), the last being the word under the
# cursor; prints the candidates one a line.
COMPLETE = r"""
source /usr/share/bash-completion/bash_completion
source "$1"
compopt() { :; }  # outside a real completion there is nothing to set
COMP_LINE=$2
shift 2
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_POINT=${#COMP_LINE}
_km3712_tool km3712-tool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""


def options_in(text):
    """The option names a usage text mentions: --name (with its = when it
    takes a value) and -o."""
    return set(re.findall(r"(?<![\w-])(-o(?![\w-])|--[a-z](?:[a-z-]*[a-z])?(?:=|(?![\w-])))", text))


def commands_in(usage):
    """The commands of the tool's overview: the first word of each line of
    its list of commands."""
    block = usage.split("Opdrachten:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in block.splitlines()]


def man_text(page):
    shown = render_man_page(os.path.join(MAN_DIR, page))
    assert shown.returncode == 0, shown.stderr
    return re.sub(".\b", "", shown.stdout).replace("\u2010", "-")


def man_section(text, heading):
    """The rendered text of one subsection (.SS) of a page."""
    match = re.search(r"^   %s\n(.*?)(?=^   \S|^\S)" % re.escape(heading), text, re.M | re.S)
    assert match, heading
    return match.group(1)


def tool_help(*args):
    shown = run([TOOL, *args, "--help"])
    assert shown.returncode == 0, shown.stderr
    return shown.stdout


class ManPagesLintClean(unittest.TestCase):
    def test_groff_has_no_warning(self):
        for page in MAN_PAGES:
            with self.subTest(page=page):
                checked = run(["groff", "-man", "-ww", "-z", os.path.join(MAN_DIR, page)])
                self.assertEqual((checked.returncode, checked.stdout, checked.stderr), (0, "", ""))

    def test_mandoc_lint_has_nothing_to_say(self):
        for page in MAN_PAGES:
            with self.subTest(page=page):
                checked = run(["mandoc", "-Tlint", os.path.join(MAN_DIR, page)])
                self.assertEqual(checked.stdout + checked.stderr, "")

    def test_full_screen_options_all_described(self):
        usage = run([os.path.join(BUILD_DIR, "km3712"), "--help"]).stdout
        text = man_text("km3712.1")
        options = options_in(usage) | set(re.findall(r"^  (/[A-Z])", usage, re.M))
        self.assertGreaterEqual(len(options), 6)
        for option in options:
            with self.subTest(option=option):
                self.assertIn(option, text)


class ToolPageAndCompletionFollowTheHelp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = man_text("km3712-tool.1")
        cls.usage = tool_help()
        cls.commands = commands_in(cls.usage)

    def complete(self, *words):
        line = " ".join(("km3712-tool",) + words).replace(" = ", "=")
        # The completion asks the tool it completes for (its first argument):
        # the one of this tree.
        env = dict(os.environ, PATH=BUILD_DIR + os.pathsep + os.environ["PATH"])
        done = run(["bash", "-c", COMPLETE, "complete", COMPLETION, line, "km3712-tool", *words],
                   env=env)
        self.assertEqual(done.stderr, "")
        return set(done.stdout.split())

    def test_every_command_has_its_section(self):
        self.assertGreaterEqual(len(self.commands), 4)
        for command in self.commands:
            with self.subTest(command=command):
                self.assertIn("km3712-tool " + command, man_section(self.text, command))

    def test_every_option_of_a_command_is_described(self):
        for command in self.commands:
            section = man_section(self.text, command)
            for option in options_in(tool_help(command)) - {"--help"}:
                with self.subTest(command=command, option=option):
                    self.assertIn(option.rstrip("="), section)

    def test_each_sections_synopsis_has_the_usage_of_the_help(self):
        # A section's first lines name what the help's usage names, or say
        # [options] for the list that follows.
        for command in self.commands:
            # Joined where the page hyphenates an option at the line's end.
            synopsis = re.sub(r"-\n\s*", "", man_section(self.text, command).strip().split("\n\n", 1)[0])
            usage = tool_help(command).split("\n\n", 1)[0]
            if "[options]" in synopsis:
                continue
            for option in options_in(usage) - {"--help"}:
                with self.subTest(command=command, option=option):
                    self.assertIn(option.rstrip("="), synopsis)

    def test_every_dump_format_is_named_in_help_and_page(self):
        # The tool names the formats it takes, from the dump reader's table,
        # when it refuses one; decode's help and the page list the same.
        refused = run([TOOL, "decode", "--format=onzin", "a.hex"])
        named = re.search(r"bekend zijn (.*)", refused.stderr)
        self.assertIsNotNone(named, refused.stderr)
        formats = named.group(1).split(", ")
        self.assertGreater(len(formats), 10)
        # The help names the library's own name for hex and srec as what they
        # read ("Intel HEX"); case aside, every name stands there.
        help_words = set(re.findall(r"[\w-]+", tool_help("decode").lower()))
        # The page's lines break inside names: joined, and compared without
        # their hyphens.
        page = re.sub(r"-\n\s*", "", man_section(self.text, "decode"))
        page_words = set(re.findall(r"\w+", page.replace("-", "")))
        for name in formats:
            with self.subTest(format=name):
                self.assertIn(name, help_words)
                self.assertIn(name.replace("-", ""), page_words)

    def test_completion_offers_the_commands(self):
        self.assertEqual(self.complete(""), set(self.commands) | {"--help", "--version"})
        self.assertEqual(self.complete("ch"), {"check"} & set(self.commands))

    def test_completion_offers_each_commands_options(self):
        for command in self.commands:
            with self.subTest(command=command):
                self.assertEqual(self.complete(command, "-"), options_in(tool_help(command)))

    def test_completion_offers_the_values_the_tool_takes(self):
        # The tool names the values it takes when it refuses one.
        cases = [
            ("hex", "--format", ["a.km3"]),
            ("hex", "--end-record", ["a.km3"]),
            ("sum", "--format", ["a.hex"]),
            ("decode", "--format", ["a.hex"]),
            ("decode", "--zend-band", ["a.hex"]),
            ("verify", "--format", ["a.km3", "a.hex"]),
            ("diff", "--format", ["a.hex", "b.hex"]),
            ("print", "--format", ["a.km3"]),
            ("print", "--print-format", ["a.km3"]),
        ]
        for command, option, args in cases:
            with self.subTest(command=command, option=option):
                refused = run([TOOL, command, option + "=onzin", *args])
                self.assertEqual(refused.returncode, 2)
                named = re.search(r"(?:mogelijk:|bekend zijn) (.*)", refused.stderr)
                self.assertIsNotNone(named, refused.stderr)
                self.assertEqual(self.complete(command, option, "=", ""), set(named.group(1).split(", ")))

    def test_completion_of_values_and_files(self):
        folder = tempfile.mkdtemp(prefix="km3712-complete-")
        try:
            for name in ["a.km3", "B.KM3", "plan.csv", "notes.txt"]:
                open(os.path.join(folder, name), "w").close()
            os.mkdir(os.path.join(folder, "beelden"))
            os.chdir(folder)
            cases = [
                (("hex", "--format", "=", "t"), {"tektronix", "tektronix-extended", "ti-tagged",
                                                 "ti-tagged-16", "ti-txt", "trs80"}),
                (("hex", "--end-record", "=", "s"), {"standaard"}),
                (("hex", ""), {"a.km3", "B.KM3", "beelden"}),
                (("hex", "--out-dir", "=", ""), {"beelden"}),
                (("import", ""), {"plan.csv", "beelden"}),
                (("hex", "a.km3", "-o", "n"), {"notes.txt"}),
                (("hex", "--output", "=", "n"), {"notes.txt"}),
                (("check", "--test-dir", "=", ""), {"beelden"}),
                # An option of another command is no option here: its values
                # are not offered, the operands are.
                (("show", "--zend-band", ""), {"a.km3", "B.KM3", "beelden"}),
                (("show", "--all", ""), {"a.km3", "B.KM3", "beelden"}),
                (("print", "--klant", "=", ""), set()),
                # verify takes a list first, then a dump of any name; an
                # option's value given as the next word is no operand.
                (("verify", ""), {"a.km3", "B.KM3", "beelden"}),
                (("verify", "--format", "srec", ""), {"a.km3", "B.KM3", "beelden"}),
                (("verify", "--test-dir", "beelden", "a.km3", ""),
                 {"a.km3", "B.KM3", "plan.csv", "notes.txt", "beelden"}),
                (("onzin", ""), set()),
            ]
            for words, expected in cases:
                if words[0] not in self.commands:
                    continue
                with self.subTest(words=words):
                    self.assertEqual(self.complete(*words), expected)
        finally:
            os.chdir(SOURCE_DIR)
            shutil.rmtree(folder)


if __name__ == "__main__":
    run_tests("man_pages_e2e")
