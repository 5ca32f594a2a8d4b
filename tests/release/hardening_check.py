"""The release binary carries the hardening Debian builds its packages with:
full RELRO (read-only relocations, bound at start), a position-independent
executable, the stack protector and FORTIFY's checked calls. Read from its
ELF headers with readelf.

Takes the binary's path; a binary that is not there (no release build was
made) skips with status 77."""

import re
import subprocess
import sys

SKIPPED = 77


def readelf(*args):
    return subprocess.run(["readelf", "-W"] + list(args), capture_output=True, text=True,
                          check=True).stdout


def main():
    path = sys.argv[1]
    try:
        open(path, "rb").close()
    except FileNotFoundError:
        print("no release binary at %s: `make build` makes one" % path)
        return SKIPPED
    segments = readelf("--segments", path)
    dynamic = readelf("--dynamic", path)
    header = readelf("--file-header", path)
    symbols = set(re.findall(r"\s(\w+)@", readelf("--dyn-syms", path)))
    checks = (
        ("full RELRO: a GNU_RELRO segment", "GNU_RELRO" in segments),
        ("full RELRO: bound at start (BIND_NOW)",
         re.search(r"\(FLAGS\)\s+.*BIND_NOW|\(FLAGS_1\)\s+Flags:.*\bNOW\b", dynamic) is not None),
        ("position-independent executable", re.search(r"Type:\s+DYN", header) is not None),
        ("stack protector: __stack_chk_fail", "__stack_chk_fail" in symbols),
        ("FORTIFY: checked calls (*_chk)",
         any(re.fullmatch(r"__\w+_chk", s) and s != "__stack_chk_fail" for s in symbols)),
    )
    failed = [name for name, ok in checks if not ok]
    for name, ok in checks:
        print("%s %s" % ("ok  " if ok else "MISS", name))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
