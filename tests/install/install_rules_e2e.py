"""cmake --install into a temporary prefix: every file lands where a Debian
user looks for it, and the installed programs and man pages work from there."""

import os
import shutil
import tempfile
import unittest

from install_common import (BUILD_DIR, CMAKE, MAN_PAGES, PROGRAMS, VERSION, check_man_page_renders,
                            check_programs_run, run, run_tests)


class InstalledIntoAPrefix(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="km3712-prefix-")
        done = run([CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix])
        assert done.returncode == 0, done.stdout + done.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def installed(self):
        found = set()
        for folder, _, files in os.walk(self.prefix):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), self.prefix))
        return found

    def test_the_files_and_nothing_else(self):
        expected = {"bin/" + name for name in PROGRAMS}
        expected |= {"share/man/man1/" + page + ".gz" for page in MAN_PAGES}
        expected |= {"share/doc/km3712/README.md", "share/doc/km3712/LICENSE"}
        expected.add("share/bash-completion/completions/km3712-tool")
        self.assertEqual(self.installed(), expected)
        for name in PROGRAMS:
            self.assertTrue(os.access(os.path.join(self.prefix, "bin", name), os.X_OK))

    def test_programs_run_from_the_prefix(self):
        check_programs_run(self, os.path.join(self.prefix, "bin"))

    def test_man_pages_render_from_the_prefix(self):
        for page, name in zip(MAN_PAGES, PROGRAMS):
            with self.subTest(page=page):
                check_man_page_renders(self, os.path.join(self.prefix, "share/man/man1", page + ".gz"), name)

    def test_man_finds_the_pages_by_name(self):
        # MANPATH as a user sets it for a private prefix: `man km3712` works.
        env = dict(os.environ, MANPATH=os.path.join(self.prefix, "share/man"), MANWIDTH="80")
        for name in PROGRAMS:
            with self.subTest(page=name):
                shown = run(["man", "-P", "cat", "1", name], env=env)
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertIn(VERSION, shown.stdout)

    def test_the_licence_is_mit(self):
        with open(os.path.join(self.prefix, "share/doc/km3712/LICENSE")) as f:
            text = f.read()
        self.assertTrue(text.startswith("MIT License"))
        self.assertIn("Copyright (c) 2026 the km3712 developers", text)


if __name__ == "__main__":
    run_tests("install_rules_e2e")
