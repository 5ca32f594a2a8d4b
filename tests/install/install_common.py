"""What the install tests share: where the trees are, running a program and
reading a man page."""

import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
# The one-line summary that ctest's log shows, as the other e2e tests print it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import run_tests  # noqa: E402,F401

SOURCE_DIR = os.environ["KM3712_SOURCE_DIR"]
BUILD_DIR = os.environ["KM3712_BUILD_DIR"]
DEB_TREE = os.environ["KM3712_DEB_TREE"]
VERSION = os.environ["KM3712_VERSION"]
PROGRAMS = os.environ["KM3712_PROGRAMS"].split()
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
MAN_PAGES = [name + ".1" for name in PROGRAMS]


def host_architecture(variable="DEB_HOST_ARCH"):
    """What dpkg builds for here: an architecture name or GNU triplet."""
    return subprocess.run(["dpkg-architecture", "-q" + variable], capture_output=True,
                          text=True, check=True).stdout.strip()


# Where dpkg-buildpackage leaves the CMake tree of the package it built.
DEB_BUILD_TREE = os.path.join(DEB_TREE, "src", "obj-" + host_architecture("DEB_HOST_GNU_TYPE"))


def run(args, **options):
    """Runs a command to its end; its output as text."""
    options.setdefault("timeout", 120)
    options.setdefault("text", True)
    return subprocess.run(args, capture_output=True, **options)


def check_programs_run(test, bin_dir):
    """Both programs answer --version with the project's version and --help
    with their usage, each with status 0 and nothing on standard error."""
    for name in PROGRAMS:
        with test.subTest(program=name):
            path = os.path.join(bin_dir, name)
            version = run([path, "--version"])
            test.assertEqual((version.returncode, version.stderr), (0, ""))
            test.assertEqual(version.stdout.split(), [name, VERSION])
            usage = run([path, "--help"])
            test.assertEqual((usage.returncode, usage.stderr), (0, ""))
            test.assertTrue(usage.stdout.startswith("Gebruik: " + name), usage.stdout)


def render_man_page(page):
    """man -l of one page file, plain text at 80 columns."""
    env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
    return run(["man", "-l", "-P", "cat", page], env=env)


def check_man_page_renders(test, page, name):
    """The page renders with man -l, without a warning, with its name and the
    project's version."""
    shown = render_man_page(page)
    test.assertEqual((shown.returncode, shown.stderr), (0, ""))
    text = re.sub(".\b", "", shown.stdout)
    # A NAME line that wraps is justified: its blanks may come doubled.
    test.assertRegex(text, "NAME\n       " + re.escape(name) + " +- ")
    test.assertIn("km3712 " + VERSION, text.splitlines()[-1])
