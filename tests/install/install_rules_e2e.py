"""cmake --install into a temporary prefix: every file lands where a Debian
user looks for it, and the installed programs and man pages work from there;
`make uninstall` takes away exactly what the install put there."""

import gzip
import os
import re
import shutil
import tempfile
import unittest

from install_common import (BUILD_DIR, CMAKE, MAN_PAGES, PROGRAMS, SOURCE_DIR, VERSION,
                            check_man_page_renders, check_programs_run, run, run_tests)

UNINSTALL = os.path.join(SOURCE_DIR, "scripts", "uninstall.sh")


def tree(root):
    """Every file and folder under root, relative to it; folders end in '/'."""
    found = set()
    for folder, folders, files in os.walk(root):
        found.update(os.path.relpath(os.path.join(folder, name), root) + "/" for name in folders)
        found.update(os.path.relpath(os.path.join(folder, name), root) for name in files)
    return found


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
        expected.add("libexec/km3712/km3712-print")
        self.assertEqual(self.installed(), expected)
        for name in PROGRAMS:
            self.assertTrue(os.access(os.path.join(self.prefix, "bin", name), os.X_OK))

    def test_programs_run_from_the_prefix(self):
        check_programs_run(self, os.path.join(self.prefix, "bin"))

    def test_man_pages_render_from_the_prefix(self):
        for page, name in zip(MAN_PAGES, PROGRAMS):
            with self.subTest(page=page):
                check_man_page_renders(self, os.path.join(self.prefix, "share/man/man1", page + ".gz"), name)

    def test_man_pages_name_the_folder_of_the_print_program(self):
        # Where the build looks for it, which a --prefix at install time
        # does not change.
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
            cache = dict(re.findall(r"^(CMAKE_INSTALL_(?:PREFIX|LIBEXECDIR)):[A-Z]+=(.*)$", f.read(),
                                    re.M))
        folder = os.path.join(cache["CMAKE_INSTALL_PREFIX"], cache["CMAKE_INSTALL_LIBEXECDIR"],
                              "km3712")
        for page in MAN_PAGES:
            with self.subTest(page=page):
                with gzip.open(os.path.join(self.prefix, "share/man/man1", page + ".gz"), "rt") as f:
                    self.assertIn(".I " + folder, f.read())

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


class UninstallTakesAwayWhatInstallPut(unittest.TestCase):
    """An install under DESTDIR beside files of others, then the manifest the
    install wrote given to the uninstall script, as `make uninstall` does."""

    OTHERS = ["usr/local/bin/other-tool", "usr/local/share/man/man1/other-tool.1.gz",
              "usr/local/share/doc/other-tool/README",
              "usr/local/share/bash-completion/completions/other-tool",
              "usr/local/libexec/other-tool/helper"]

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="km3712-uninstall-")
        self.dest = os.path.join(self.scratch, "dest")
        for name in self.OTHERS:
            os.makedirs(os.path.dirname(os.path.join(self.dest, name)), exist_ok=True)
            with open(os.path.join(self.dest, name), "w") as f:
                f.write("not ours\n")
        self.before = tree(self.dest)
        done = run([CMAKE, "--install", BUILD_DIR, "--prefix", "/usr/local"],
                   env=dict(os.environ, DESTDIR=self.dest))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.manifest = os.path.join(self.scratch, "install_manifest.txt")
        shutil.copy(os.path.join(BUILD_DIR, "install_manifest.txt"), self.manifest)
        with open(self.manifest) as f:
            self.listed = [self.dest + path for path in f.read().split("\n")]

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def uninstall(self, manifest=None):
        return run(["bash", UNINSTALL, manifest or self.manifest], env=dict(os.environ, DESTDIR=self.dest))

    def test_make_uninstall_reads_the_release_trees_manifest(self):
        planned = run(["make", "-n", "-C", SOURCE_DIR, "uninstall"]).stdout
        self.assertIn("scripts/uninstall.sh build/release/install_manifest.txt", planned)

    def test_the_installed_files_go_and_nothing_else(self):
        # The programs, the print program, the pages, the docs and the
        # completion.
        self.assertEqual(len(self.listed), 2 + 1 + len(MAN_PAGES) + 3)
        self.assertTrue(all(path.startswith(self.dest + "/usr/local/") for path in self.listed))
        done = self.uninstall()
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout.splitlines(),
                         ["-- Removed: " + path for path in self.listed]
                         + ["uninstall: %d files removed, as listed in %s" % (len(self.listed), self.manifest)])
        # The doc folder of its own goes with its files; shared folders stay.
        self.assertEqual(tree(self.dest), self.before)

        again = self.uninstall()
        self.assertEqual((again.returncode, again.stderr), (0, ""))
        self.assertEqual(again.stdout.splitlines()[:-1], ["-- Not there: " + path for path in self.listed])

    def test_a_manifest_that_names_more_than_files_is_not_followed(self):
        outside = os.path.join(self.scratch, "outside")
        os.mkdir(outside)
        with open(os.path.join(outside, "keep"), "w") as f:
            f.write("keep\n")
        odd = os.path.join(self.scratch, "odd_manifest.txt")
        entries = ["usr/local/bin/km3712", "/usr/local/bin", "/usr/local/../../../outside/keep", ""]
        with open(odd, "w") as f:
            f.write("\n".join(entries))
        done = self.uninstall(odd)
        self.assertEqual(done.returncode, 2)
        reasons = [re.sub(r"^uninstall: [^:]+: left alone, ([^:]+): .*$", r"\1", line)
                   for line in done.stderr.splitlines()]
        self.assertEqual(reasons, ["not an absolute path", "a folder", "not a plain path"])
        self.assertTrue(os.path.exists(os.path.join(outside, "keep")))
        self.assertTrue(os.path.exists(os.path.join(self.dest, "usr/local/bin/km3712")))

    def test_without_a_manifest_nothing_happens(self):
        done = self.uninstall(os.path.join(self.scratch, "none.txt"))
        self.assertEqual(done.returncode, 2)
        self.assertIn("nothing was installed from this tree", done.stderr)
        self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    run_tests("install_rules_e2e")
