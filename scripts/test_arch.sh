#!/usr/bin/env bash
# The project built for another of Debian's architectures and tested there:
#   scripts/test_arch.sh ARCH [JOBS]      (make test-arch ARCH=armhf)
# 1. a folder of that architecture's -dev packages (build/sysroot/ARCH), made
#    with mmdebstrap without touching this machine's package database, and
#    made again when missing or when the package list below has changed;
# 2. a cross build with Debian's g++-TRIPLET (build/arch-ARCH);
# 3. the core, unit and screen tests under qemu-user;
# 4. the hardening of both programs, read from their code;
# 5. the tool's outputs for a set of lists, byte for byte against the native
#    tool's (build/release/km3712-tool, which `make test-arch` builds first).
# Ends with status 0 when all of that passes, 1 when something differs or
# fails, 2 when it cannot be done.
set -uo pipefail

arches="amd64 arm64 armhf i386 ppc64el s390x mips64el"
usage() {
  echo "Gebruik: scripts/test_arch.sh ARCH [TAKEN]   (ARCH: ${arches// /, })" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
arch=$1
jobs=${2:-$(nproc)}
case " $arches " in *" $arch "*) ;; *) usage ;; esac

root=$(cd "$(dirname "$0")/.." && pwd)
sysroot=$root/build/sysroot/$arch
tree=$root/build/arch-$arch
native=$root/build/release/km3712-tool

# The -dev packages of every library the programs and the tests link: those
# of the test set (less the fuzz build's compiler run-time), one list with
# what scripts/setup.sh installs here, and the C and C++ libraries'.
read -r -a packages <<<"libc6-dev libstdc++-12-dev $(bash "$root/scripts/setup.sh" --list test |
  grep -E -e '-dev$' | grep -v -e '^libclang' | tr '\n' ' ')"

fail() {
  echo "test-arch $arch: $*" >&2
  exit 2
}

# Debian 12's main archive as this machine's apt sources name it; the
# security archive stays out, as it no longer carries every architecture.
main_archive() {
  python3 - <<'EOF'
import glob, re
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")) + ["/etc/apt/sources.list"]:
    try:
        text = open(path).read()
    except OSError:
        continue
    if path.endswith(".sources"):
        for stanza in re.split(r"\n\s*\n", text):
            fields = dict(re.findall(r"(?m)^(\w[\w-]*):\s*(.*)$", stanza))
            if "bookworm" in fields.get("Suites", "").split() and "deb" in fields.get("Types", ""):
                print(fields["URIs"].split()[0])
                raise SystemExit
    else:
        for line in text.splitlines():
            words = re.sub(r"\[[^]]*\]", "", line).split()
            if len(words) >= 3 and words[0] == "deb" and words[2] == "bookworm":
                print(words[1])
                raise SystemExit
raise SystemExit(1)
EOF
}

stamp=$sysroot/.made
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${packages[*]}" ]; then
  archive=$(main_archive) || fail "geen Debian 12-archief in de apt-bronnen van deze machine"
  echo "test-arch $arch: map met -dev-pakketten maken in build/sysroot/$arch"
  rm -rf "$sysroot"
  mkdir -p "$(dirname "$sysroot")"
  # Only unpacked, never installed: as another user than root, the mode
  # that needs no chroot (nor subordinate ids) does it.
  mode=auto
  [ "$(id -u)" -eq 0 ] || mode=chrootless
  mmdebstrap --quiet --mode="$mode" --variant=extract --architectures="$arch" \
    --include="$(IFS=,; echo "${packages[*]}")" bookworm "$sysroot" \
    "deb $archive bookworm main" </dev/null || fail "mmdebstrap is mislukt"
  # Links that name an absolute path (the dynamic loader's in /lib64, for
  # one) would lead out of this folder into this machine's: made relative.
  find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$(readlink "$link")")" "$link"
  done
  # qemu-user looks up a path in this folder first (-L): its own /tmp and
  # /dev would hide this machine's, where the tests make their files and
  # terminals.
  rm -rf "${sysroot:?}/tmp" "${sysroot:?}/dev"
  ln -s /tmp "$sysroot/tmp"
  ln -s /dev "$sysroot/dev"
  # The dynamic loader where programs look for it: the link that the C
  # library's installation would make (an extract runs no such script).
  mkdir -p "$sysroot/lib64"
  for loader in "$sysroot"/lib/*/ld*.so.*; do
    for dir in lib lib64; do
      [ -e "$sysroot/$dir/${loader##*/}" ] ||
        ln -s "../lib/$(basename "$(dirname "$loader")")/${loader##*/}" "$sysroot/$dir/${loader##*/}"
    done
  done
  echo "${packages[*]}" >"$stamp"
fi

echo "test-arch $arch: bouwen in build/arch-$arch"
cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/CrossDebian.cmake" -DKM_ARCH="$arch" -DKM_SYSROOT="$sysroot" \
  >"$tree.configure.log" 2>&1 || { cat "$tree.configure.log" >&2; fail "configureren is mislukt"; }
cmake --build "$tree" -j "$jobs" >"$tree.build.log" 2>&1 ||
  { tail -40 "$tree.build.log" >&2; fail "bouwen is mislukt"; }
static=$(sed -n 's/^KM_TOOL_STATIC:INTERNAL=//p' "$tree/CMakeCache.txt")

status=0
echo "test-arch $arch: core-, unit- en schermtests onder qemu-user"
(cd "$tree" && ctest -L 'core|unit|screens' -j "$jobs" --output-on-failure --no-tests=error \
  --timeout 600) >"$tree.tests.log" 2>&1 || status=1
grep -E "tests passed|^\s+[0-9]+ - " "$tree.tests.log"

for program in km3712 km3712-tool; do
  if python3 "$root/tests/release/hardening_check.py" "$tree/$program" >"$tree.hardening.log" 2>&1; then
    echo "hardening van $program: in orde"
  else
    echo "hardening van $program:"
    cat "$tree.hardening.log"
    status=1
  fi
done

echo "test-arch $arch: uitvoer van km3712-tool tegen die van deze machine"
[ -x "$native" ] || fail "geen $native: make build maakt die"
emulator=$(sed -n 's/^KM_QEMU:INTERNAL=//p' "$tree/CMakeCache.txt")
python3 "$root/scripts/compare_tool_outputs.py" "$native" "$tree/km3712-tool" \
  --emulator "qemu-$emulator" --sysroot "$sysroot" --fixtures "$root/tests/fixtures" || status=1

echo "test-arch $arch: km3712-tool $([ "$static" = ON ] && echo "statisch" || echo "dynamisch") gelinkt;" \
  "$([ $status -eq 0 ] && echo "alles gelijk en geslaagd" || echo "NIET alles geslaagd")"
exit $status
