"""The release binary carries the hardening Debian builds its packages with:
full RELRO (read-only relocations, bound at start), a position-independent
executable, the stack protector and FORTIFY's checked calls. Read from its
ELF headers with readelf. A dynamic program shows the last two by the checked
functions it imports; a static one (no interpreter) has no imports, so there
the program's own code must be seen calling them: a C++ function outside the
standard, compiler and SRecord libraries that calls __stack_chk_fail, and one
that calls a __*_chk function, on any architecture (a call or branch of
any instruction set to the function). That needs the symbol table: the
unstripped build, not the package's binary.

Takes the binary's path; a binary that is not there (no release build was
made) skips with status 77."""

import re
import shutil
import subprocess
import sys

SKIPPED = 77


def readelf(*args):
    return subprocess.run(["readelf", "-W"] + list(args), capture_output=True, text=True,
                          check=True).stdout


def imported_checks(path):
    symbols = set(re.findall(r"\s(\w+)@", readelf("--dyn-syms", path)))
    return ("__stack_chk_fail" in symbols,
            any(re.fullmatch(r"__\w+_chk", s) and s != "__stack_chk_fail" for s in symbols))


LIBRARY_CODE = ("std::", "__gnu_cxx::", "__cxxabiv1::", "srecord::")


# The disassembler of each machine readelf names, where this machine's
# objdump knows another instruction set only as binutils-TRIPLET's.
DISASSEMBLERS = (
    ("X86-64", "x86_64-linux-gnu"), ("AArch64", "aarch64-linux-gnu"),
    ("ARM", "arm-linux-gnueabihf"), ("80386", "i686-linux-gnu"),
    ("PowerPC64", "powerpc64le-linux-gnu"), ("S/390", "s390x-linux-gnu"),
    ("MIPS", "mips64el-linux-gnuabi64"),
)

# An instruction whose target is a checked function, whatever its mnemonic
# (call, bl, brasl, jal, a tail branch), at its start or at a local entry
# point just after it (+0x8 on ppc64); i386 calls the stack guard's local
# stub.
CHECKED_TARGET = re.compile(
    r"^\s*[0-9a-f]+:\s+\S.*<_*(stack_chk_fail|\w+_chk)(?:_local)?(?:\+0x[0-9a-f]+)?(?:@plt)?>$")


def objdump_for(path):
    machine = re.search(r"Machine:\s+(.*)", readelf("--file-header", path)).group(1)
    for name, triplet in DISASSEMBLERS:
        if name in machine and shutil.which(triplet + "-objdump"):
            return triplet + "-objdump"
    return "objdump"


def calls_to_checks(listing):
    """The checked functions that the program's own functions call, from
    objdump's listing; glibc's internal names carry one more underscore."""
    function, called = "", set()
    for line in listing.splitlines():
        start = re.match(r"[0-9a-f]+ <(.+)>:$", line)
        if start:
            function = start.group(1)
            continue
        call = CHECKED_TARGET.search(line)
        if call and "(" in function and not function.startswith(LIBRARY_CODE):
            called.add(call.group(1))
    return called


def own_calls_to_checks(path):
    """Whether the program's own code calls the stack guard and a checked
    function."""
    listing = subprocess.run([objdump_for(path), "-d", "-C", "--no-show-raw-insn", path],
                             capture_output=True, text=True, check=True).stdout
    called = calls_to_checks(listing)
    return "stack_chk_fail" in called, any(name != "stack_chk_fail" for name in called)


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
    # A program with a loader imports the checked functions.
    if "INTERP" in segments or "(NEEDED)" in dynamic:
        stack_guard, fortified = imported_checks(path)
    else:
        stack_guard, fortified = own_calls_to_checks(path)
    checks = (
        ("full RELRO: a GNU_RELRO segment", "GNU_RELRO" in segments),
        ("full RELRO: bound at start (BIND_NOW)",
         re.search(r"\(FLAGS\)\s+.*BIND_NOW|\(FLAGS_1\)\s+Flags:.*\bNOW\b", dynamic) is not None),
        ("position-independent executable", re.search(r"Type:\s+DYN", header) is not None),
        ("stack protector: __stack_chk_fail", stack_guard),
        ("FORTIFY: checked calls (*_chk)", fortified),
    )
    failed = [name for name, ok in checks if not ok]
    for name, ok in checks:
        print("%s %s" % ("ok  " if ok else "MISS", name))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
