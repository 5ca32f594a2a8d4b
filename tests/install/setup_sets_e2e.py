"""scripts/setup.sh: `make run` asks for the run set alone and `make test` for
all; every file that building both programs uses comes from a package that
the run set brings (so a workstation with only that set builds and runs
them); and what the script prints and installs, as root and as a user."""

import glob
import os
import re
import shutil
import stat
import tempfile
import unittest

from install_common import DEB_BUILD_TREE, SOURCE_DIR, run, run_tests

SETUP = os.path.join(SOURCE_DIR, "scripts", "setup.sh")


def package_set(name):
    listed = run(["bash", SETUP, "--list", name])
    assert listed.returncode == 0, listed.stderr
    return listed.stdout.split()


def installed_packages():
    """Every installed package with what it needs and what it provides."""
    shown = run(["dpkg-query", "-W", "-f",
                 "${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t"
                 "${Pre-Depends}\t${Depends}\t${Provides}\n"])
    packages = {}
    for line in shown.stdout.splitlines():
        name, status, essential, priority, pre, depends, provides = line.split("\t")
        if not status.startswith("ii"):
            continue
        needs = []
        for item in filter(None, (pre + "," + depends).split(",")):
            needs.append([re.sub(r"[ (:].*", "", choice.strip()) for choice in item.split("|")])
        packages[name] = {
            "base": essential == "yes" or priority == "required",
            "needs": needs,
            "provides": [re.sub(r"[ (].*", "", p.strip()) for p in provides.split(",") if p.strip()],
        }
    return packages


def closure(roots, packages):
    """The packages that roots bring with them, by Depends and Pre-Depends."""
    providers = {}
    for name, info in packages.items():
        providers.setdefault(name, set()).add(name)
        for virtual in info["provides"]:
            providers.setdefault(virtual, set()).add(name)
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for choices in packages[name]["needs"]:
            for choice in choices:
                todo.extend(providers.get(choice, ()))
    return seen


def files_the_build_used(tree):
    """Headers from the compilers' dependency files, libraries from the link
    lines, and the tools of the build."""
    used = set()
    for depfile in glob.glob(os.path.join(tree, "**", "*.o.d"), recursive=True):
        with open(depfile) as f:
            used.update(word for word in f.read().replace("\\\n", " ").split()
                        if word.startswith("/"))
    for link in glob.glob(os.path.join(tree, "**", "link.txt"), recursive=True):
        with open(link) as f:
            words = f.read().split()
        used.update(word for word in words if word.startswith("/") and not word.startswith(tree))
        for library in (word[2:] for word in words if word.startswith("-l")):
            found = run(["g++", "-print-file-name=lib%s.so" % library]).stdout.strip()
            used.add(found if found.startswith("/") else "-l" + library)
    with open(os.path.join(tree, "CMakeCache.txt")) as f:
        cache = f.read()
    for tool in ["CMAKE_CXX_COMPILER", "CMAKE_AR", "CMAKE_MAKE_PROGRAM", "CMAKE_STRIP",
                 "PKG_CONFIG_EXECUTABLE", "CMAKE_COMMAND"]:
        match = re.search(r"^%s:\w+=(.+)$" % tool, cache, re.M)
        if match:
            used.add(match.group(1))
    return {path for path in used
            if not path.startswith(SOURCE_DIR) and not path.startswith(tree)}


def owners(paths):
    """The package of each path, trying the names dpkg may know it by
    (/lib and /usr/lib are one folder on Debian 12)."""
    variants = {}
    for path in paths:
        real = os.path.realpath(path)
        names = {path, real}
        for name in list(names):
            if name.startswith("/usr/"):
                names.add(name[4:])
            else:
                names.add("/usr" + name)
        variants[path] = names
    asked = sorted(set().union(*variants.values()))
    shown = run(["dpkg-query", "-S", *asked])
    owner_of = {}
    for line in shown.stdout.splitlines():
        if line.startswith("diversion "):
            continue
        names, _, path = line.rpartition(": ")
        owner_of[path] = {name.split(":")[0] for name in names.split(", ")}
    return {path: set().union(*(owner_of.get(name, set()) for name in names))
            for path, names in variants.items()}


class MakeAsksForItsOwnSet(unittest.TestCase):
    def test_make_run_and_make_test(self):
        for target, wanted in [("run", "run"), ("test", "test"), ("install", "run"), ("deb", "deb")]:
            with self.subTest(target=target):
                planned = run(["make", "-n", "-C", SOURCE_DIR, target]).stdout
                self.assertEqual(re.findall(r"scripts/setup.sh (\w+)", planned), [wanted])

    def test_builds_inside_make_name_no_directory(self):
        # cmake --build runs make in the build tree from a recipe of ours, as
        # the recipe below runs one elsewhere: a child make says nothing of
        # the directories it enters.
        with tempfile.TemporaryDirectory(prefix="km3712-make-") as scratch:
            with open(os.path.join(scratch, "Makefile"), "w") as f:
                f.write("inner:\n\t@echo inner\n")
            with open(os.path.join(scratch, "probe.mk"), "w") as f:
                f.write("probe:\n\t@make -C %s inner\n" % scratch)
            done = run(["make", "-f", "Makefile", "-f", os.path.join(scratch, "probe.mk"), "probe"],
                       cwd=SOURCE_DIR)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout, "inner\n")

    def test_each_set_holds_the_smaller_ones(self):
        run_set, deb_set, test_set = (package_set(name) for name in ("run", "deb", "test"))
        self.assertEqual(deb_set[:len(run_set)], run_set)
        self.assertEqual(test_set[:len(deb_set)], deb_set)
        for tool in ["googletest", "clang", "tmux", "cups", "lintian", "srecord"]:
            self.assertNotIn(tool, run_set)
            self.assertIn(tool, test_set)


def build_depends(profiles):
    """The names in debian/control's Build-Depends as dpkg reads them, for
    a build with these build profiles."""
    script = """
        use Dpkg::Control::Info; use Dpkg::Deps;
        my $source = Dpkg::Control::Info->new($ARGV[0])->get_source();
        my $deps = deps_parse($source->{"Build-Depends"}, build_dep => 1,
                              reduce_profiles => 1, build_profiles => [@ARGV[1..$#ARGV]]);
        print join("\\n", map { $_->{package} } $deps->get_deps()), "\\n";
    """
    parsed = run(["perl", "-e", script, os.path.join(SOURCE_DIR, "debian", "control"), *profiles])
    assert parsed.returncode == 0, parsed.stderr
    return parsed.stdout.split()


class TheSetsAreThePackagesBuildDepends(unittest.TestCase):
    def test_run_and_deb_sets(self):
        everything, untested = build_depends([]), build_depends(["nocheck"])
        self.assertIn("debhelper-compat", untested)
        self.assertIn("libgtest-dev", set(everything) - set(untested))
        # The compiler is what Debian's builders take as given.
        run_set = ["build-essential"] + [name for name in untested if name != "debhelper-compat"]
        self.assertEqual(package_set("run"), run_set)
        tests = [name for name in everything if name not in untested]
        self.assertEqual(package_set("deb"), run_set + ["debhelper"] + tests)


class TheRunSetBuildsBothPrograms(unittest.TestCase):
    def test_every_file_used_comes_from_the_run_set(self):
        packages = installed_packages()
        base = {name for name, info in packages.items() if info["base"]} | {"apt"}
        brought = closure(set(package_set("run")) | base, packages)
        used = files_the_build_used(DEB_BUILD_TREE)
        self.assertTrue(any("ncurses" in path for path in used))
        self.assertTrue(any("cups" in path for path in used))
        outside = {}
        for path, names in owners(used).items():
            if not names:
                outside[path] = "no package"
            elif not names & brought:
                outside[path] = ", ".join(sorted(names))
        self.assertEqual(outside, {})


class WhatTheScriptSays(unittest.TestCase):
    """The script against stand-ins for dpkg-query, id and apt-get, which
    say that only make and cmake are installed."""

    def setUp(self):
        self.bin = tempfile.mkdtemp(prefix="km3712-setup-")
        self.log = os.path.join(self.bin, "apt.log")
        self.stub("dpkg-query", 'case "$3" in make|cmake) echo "install ok installed";; *) exit 1;; esac')
        self.stub("apt-get", 'echo "$*" >> "%s"' % self.log)

    def tearDown(self):
        shutil.rmtree(self.bin)

    def stub(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, stat.S_IRWXU)

    def setup(self, uid, name):
        self.stub("id", "echo %d" % uid)
        env = dict(os.environ, PATH=self.bin + ":" + os.environ["PATH"])
        return run(["bash", SETUP, name], env=env)

    def missing(self, name):
        return [p for p in package_set(name) if p not in ("make", "cmake")]

    def test_a_user_gets_the_command_root_would_run(self):
        for name in ["run", "deb", "test"]:
            with self.subTest(set=name):
                done = self.setup(1000, name)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, "")
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 3)
                self.assertIn("as root", lines[0])
                self.assertEqual(lines[1:], ["  apt-get update", "  apt-get install --no-install-recommends "
                                             + " ".join(self.missing(name))])
                self.assertFalse(os.path.exists(self.log))
                # What root runs, both steps, less the quiet flags.
                self.assertEqual(self.setup(0, name).returncode, 0)
                with open(self.log) as f:
                    root_calls = f.read().splitlines()
                os.remove(self.log)
                self.assertEqual(lines[1:], ["  apt-get " + re.sub(r" -y| -qq", "", call) for call in root_calls])

    def test_root_installs_what_is_missing_and_says_so(self):
        for name in ["run", "test"]:
            with self.subTest(set=name):
                if os.path.exists(self.log):
                    os.remove(self.log)
                done = self.setup(0, name)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout, "setup (%s): installing %s\n" % (name, " ".join(self.missing(name))))
                with open(self.log) as f:
                    calls = f.read().splitlines()
                self.assertEqual(calls, ["update -qq",
                                         "install -y -qq --no-install-recommends " + " ".join(self.missing(name))])

    def test_nothing_missing(self):
        self.stub("dpkg-query", 'echo "install ok installed"')
        done = self.setup(1000, "run")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout, "setup (run): all %d packages are installed.\n" % len(package_set("run")))

    def test_usage(self):
        done = self.setup(1000, "alles")
        self.assertEqual(done.returncode, 2)
        self.assertIn("Gebruik: scripts/setup.sh", done.stderr)


if __name__ == "__main__":
    run_tests("setup_sets_e2e")
