"""The Debian package, as `make deb` builds it: its name, control fields and
contents, its programs run from the unpacked tree, and lintian's verdict on
it and on the source package."""

import email.utils
import glob
import gzip
import io
import os
import shutil
import stat
import sys
import tarfile
import tempfile
import unittest

from install_common import (DEB_BUILD_TREE, DEB_TREE, MAN_PAGES, PROGRAMS, SOURCE_DIR, VERSION,
                            check_man_page_renders, check_programs_run, host_architecture, run,
                            run_tests)

DOC = "usr/share/doc/km3712/"
# What the programs run or load for printing, beside each other.
LIBEXEC = "usr/libexec/km3712/"


def lintian(test, path):
    """lintian's tags on a package; none may be an error or a warning."""
    checked = run(["lintian", "--tag-display-limit", "0", "--display-info", path], timeout=240)
    tags = [line for line in checked.stdout.splitlines() if line[:2] in ("E:", "W:", "I:")]
    print("\nlintian %s:\n  " % os.path.basename(path) + "\n  ".join(tags or ["(nothing)"]))
    test.assertEqual([line for line in tags if line[:2] in ("E:", "W:")], [])
    test.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


def tool_is_static():
    """Whether the build linked km3712-tool statically (no interpreter)."""
    segments = run(["readelf", "-lW", os.path.join(DEB_BUILD_TREE, "km3712-tool")])
    assert segments.returncode == 0, segments.stderr
    return "program interpreter" not in segments.stdout


def control_fields(deb):
    """The control fields of a package, as dpkg-deb reads them."""
    shown = run(["dpkg-deb", "-f", deb])
    assert shown.returncode == 0, shown.stderr
    fields, name = {}, None
    for line in shown.stdout.splitlines():
        if line.startswith(" "):
            fields[name] += "\n" + line[1:]
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


class ThePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        debs = glob.glob(os.path.join(DEB_TREE, "km3712_*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = tempfile.mkdtemp(prefix="km3712-deb-")
        unpacked = run(["dpkg-deb", "-x", cls.deb, cls.root])
        assert unpacked.returncode == 0, unpacked.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def test_named_after_the_version_and_architecture(self):
        self.assertEqual(os.path.basename(self.deb), "km3712_%s_%s.deb" % (VERSION, host_architecture()))

    def test_control_fields(self):
        fields = control_fields(self.deb)
        for name, value in [("Package", "km3712"), ("Version", VERSION),
                            ("Architecture", host_architecture()),
                            ("Section", "electronics"), ("Priority", "optional")]:
            self.assertEqual(fields.get(name), value, name)
        # dpkg-shlibdeps computed these from the binaries: the run-time
        # libraries, each with a lowest version (qpdf's symbols say it as
        # "later than" a version just below its own).
        depends = {item.split(" (")[0]: item for item in fields["Depends"].split(", ")}
        # The print program's libraries among them, and the font it looks for.
        for library in ["libc6", "libstdc++6", "libncursesw6", "libcups2", "libcairo2",
                        "libfontconfig1", "libqpdf29"]:
            self.assertIn(library, depends)
            self.assertRegex(depends[library], r"\((>=|>>) [0-9]")
        # libpaper's shlibs file names no lowest version.
        self.assertIn("libpaper1", depends)
        self.assertIn("fonts-dejavu-core | fonts-liberation", fields["Depends"])
        self.assertNotIn("-dev", fields["Depends"])
        summary, _, long_text = fields["Description"].partition("\n")
        self.assertIn("KM3712", summary)
        self.assertIn("EPROM", long_text)
        self.assertLessEqual(max(len(line) for line in long_text.splitlines()), 79)

    def test_built_using_names_what_the_tool_carries(self):
        fields = control_fields(self.deb)
        compiler = run(["g++", "-dumpversion"]).stdout.strip().split(".")[0]
        # Whose code the tool's link may take, by the -dev package it comes in.
        built_against = {}
        for dev in ["libc6-dev", "libstdc++-%s-dev" % compiler, "libsrecord-dev", "zlib1g-dev"]:
            shown = run(["dpkg-query", "-W", "-f", "${source:Package}\t${source:Version}", dev])
            source, version = shown.stdout.split("\t")
            built_against[source] = "%s (= %s)" % (source, version)
        named = fields["Built-Using"].split(", ")
        self.assertEqual(named, sorted(named))
        self.assertLessEqual(set(named), set(built_against.values()))
        # SRecord is a static library only; the C library is inside a static tool alone.
        self.assertIn(built_against["srecord"], named)
        self.assertEqual(built_against["glibc"] in named, tool_is_static())

    def test_contents(self):
        with tarfile.open(fileobj=self.data_tar()) as tar:
            members = {m.name.lstrip("./"): m for m in tar.getmembers()}
        files = {name for name, m in members.items() if m.isfile()}
        expected = {"usr/bin/" + name for name in PROGRAMS}
        expected |= {"usr/share/man/man1/" + page + ".gz" for page in MAN_PAGES}
        expected |= {DOC + "README.md.gz", DOC + "copyright", DOC + "changelog.gz"}
        expected.add("usr/share/bash-completion/completions/km3712-tool")
        if tool_is_static():
            expected.add("usr/share/lintian/overrides/km3712")
        # The print programs, whatever the install rules put there.
        self.assertTrue(any(name.startswith(LIBEXEC) for name in files))
        self.assertEqual({name for name in files if not name.startswith(LIBEXEC)}, expected)
        for name, member in members.items():
            with self.subTest(member=name):
                self.assertEqual((member.uname, member.gname, member.uid, member.gid),
                                 ("root", "root", 0, 0))
                mode = stat.S_IMODE(member.mode)
                wanted = 0o755 if member.isdir() or name.startswith(("usr/bin/", LIBEXEC)) else 0o644
                self.assertEqual(oct(mode), oct(wanted))

    def data_tar(self):
        data = run(["dpkg-deb", "--fsys-tarfile", self.deb], text=False)
        assert data.returncode == 0, data.stderr
        return io.BytesIO(data.stdout)

    def test_binaries_are_stripped(self):
        libexec = [LIBEXEC + name for name in os.listdir(os.path.join(self.root, LIBEXEC))]
        for path in ["usr/bin/" + name for name in PROGRAMS] + libexec:
            with self.subTest(path=path):
                sections = run(["readelf", "-S", "-W", os.path.join(self.root, path)])
                self.assertEqual(sections.returncode, 0, sections.stderr)
                for section in [".symtab", ".debug_info", ".comment"]:
                    self.assertNotIn(" %s " % section, sections.stdout)

    def test_binaries_hardened_as_debian_builds_them(self):
        # debian/rules asks dpkg-buildflags for hardening=+all. A static
        # tool shows its checks by its own code's calls, which needs the
        # symbols dh_strip took: the build tree's copy of it.
        check = os.path.join(SOURCE_DIR, "tests", "release", "hardening_check.py")
        libexec = [LIBEXEC + name for name in os.listdir(os.path.join(self.root, LIBEXEC))]
        for path in ["usr/bin/" + name for name in PROGRAMS] + libexec:
            with self.subTest(path=path):
                binary = os.path.join(self.root, path)
                if path == "usr/bin/km3712-tool" and tool_is_static():
                    binary = os.path.join(DEB_BUILD_TREE, "km3712-tool")
                checked = run([sys.executable, check, binary])
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_programs_run_from_the_unpacked_tree(self):
        check_programs_run(self, os.path.join(self.root, "usr/bin"))

    def test_man_pages_gzipped_without_a_name_or_time(self):
        for page, name in zip(MAN_PAGES, PROGRAMS):
            with self.subTest(page=page):
                path = os.path.join(self.root, "usr/share/man/man1", page + ".gz")
                with open(path, "rb") as f:
                    header = f.read(10)
                # Flags 0 (no file name kept), time 0, best compression (2).
                self.assertEqual((header[3], header[4:8], header[8]), (0, b"\0\0\0\0", 2))
                check_man_page_renders(self, path, name)

    def test_version_and_date_from_the_changelog_alone(self):
        # The first entry of debian/changelog sets both; CMake reads them there.
        changelog = os.path.join(SOURCE_DIR, "debian", "changelog")
        shown = run(["dpkg-parsechangelog", "-l", changelog, "-S", "Version"])
        self.assertEqual(shown.stdout.strip(), VERSION)
        dated = run(["dpkg-parsechangelog", "-l", changelog, "-S", "Date"]).stdout.strip()
        day = email.utils.parsedate_to_datetime(dated).strftime("%Y-%m-%d")
        for page in MAN_PAGES:
            with self.subTest(page=page):
                with gzip.open(os.path.join(self.root, "usr/share/man/man1", page + ".gz"), "rt") as f:
                    header = f.readline()
                self.assertIn(' "%s" "km3712 %s" ' % (day, VERSION), header)

    def test_copyright_in_the_machine_readable_format(self):
        with open(os.path.join(self.root, DOC, "copyright")) as f:
            text = f.read()
        self.assertTrue(text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nFiles: *\nCopyright: 2026 the km3712 developers\nLicense: Expat\n", text)
        self.assertIn("\nLicense: Expat\n Permission is hereby granted", text)

    def test_changelog_names_this_version(self):
        with gzip.open(os.path.join(self.root, DOC, "changelog.gz"), "rt") as f:
            first = f.readline()
        self.assertEqual(first, "km3712 (%s) stable; urgency=medium\n" % VERSION)
        parsed = run(["dpkg-parsechangelog", "-l", os.path.join(self.root, DOC, "changelog.gz"),
                      "-S", "Version"])
        self.assertEqual((parsed.stdout.strip(), parsed.stderr), (VERSION, ""))

    def test_lintian_finds_no_error_or_warning(self):
        lintian(self, self.deb)


class ACrossBuildItCannotMake(unittest.TestCase):
    """`make deb ARCH=...` says why before it copies or downloads anything."""

    def test_refusals(self):
        build = os.path.join(SOURCE_DIR, "scripts", "build_deb.sh")
        with tempfile.TemporaryDirectory(prefix="km3712-cross-") as scratch:
            stubs = os.path.join(scratch, "bin")
            os.mkdir(stubs)
            with open(os.path.join(stubs, "id"), "w") as f:
                f.write("#!/bin/sh\necho 1000\n")
            os.chmod(os.path.join(stubs, "id"), 0o755)
            user = dict(os.environ, PATH=stubs + ":" + os.environ["PATH"])
            for arch, env, status, said in [
                    ("armhff", None, 2, "dpkg knows no architecture of that name"),
                    ("armhf", user, 1, "the cross build runs as root, with mmdebstrap")]:
                with self.subTest(arch=arch):
                    out = os.path.join(scratch, arch)
                    done = run(["bash", build, out, "1", arch], env=env)
                    self.assertEqual((done.returncode, done.stdout), (status, ""))
                    self.assertTrue(done.stderr.startswith("make deb ARCH=%s: %s" % (arch, said)),
                                    done.stderr)
                    self.assertEqual(os.listdir(out), [])


class TheSourcePackage(unittest.TestCase):
    def test_lintian_finds_no_error_or_warning(self):
        sources = glob.glob(os.path.join(DEB_TREE, "source", "km3712_*.dsc"))
        self.assertEqual(len(sources), 1, sources)
        with open(sources[0]) as f:
            dsc = f.read()
        self.assertIn("\nVersion: %s\n" % VERSION, dsc)
        self.assertIn("\nArchitecture: any\n", dsc)
        self.assertTrue(dsc.startswith("Format: 3.0 (native)\n"), dsc)
        lintian(self, sources[0])


if __name__ == "__main__":
    run_tests("package_e2e")
