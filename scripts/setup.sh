#!/usr/bin/env bash
# Installs the Debian 12 packages that one use of the project needs:
#   setup.sh run      building and running both programs (what `make run` needs)
#   setup.sh deb      that, and what `make deb` needs to build the package
#   setup.sh test     all of that, and what the tests add (what `make test` needs)
#   setup.sh --list SET   print the packages of SET, one a line, and nothing else
# A workstation that only runs the program gets the first set and nothing else.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

# The package's Build-Depends are the one list of what building needs:
# without a build profile, building and running both programs (with the
# compiler, which Debian's builders take as given); debhelper and what the
# build's own test step needs (<!nocheck>), the package. Alternatives,
# versions and architecture lists are not used there.
build_depends() {
  awk '
    /^#/ { next }
    in_field && /^[^ \t]/ { exit }
    /^Build-Depends:/ { in_field = 1; sub(/^Build-Depends:/, "") }
    in_field { print }
  ' "$root/debian/control" | tr ',' '\n' | sed 's/^[ \t]*//; s/[ \t]*$//' | grep -v '^$'
}
run_packages=(build-essential)
deb_packages=()
while read -r dep restriction; do
  case "$dep $restriction" in
    debhelper-compat*) deb_packages+=(debhelper) ;;
    *"<!nocheck>"*) deb_packages+=("$dep") ;;
    *) run_packages+=("$dep") ;;
  esac
done < <(build_depends)

# The rest of the tests: the fuzz toolchain, the format check, the terminal and
# the peers of the end-to-end tests (CHIRP's CSV driver runs on the python3-
# packages; the print server's drivers, CUPS-PDF and poppler's readers for
# the printouts), what checks the man pages and package, GNU time, which reads
# the benchmarks' peak memory, and vim for the start-up bench to compare with.
test_packages=(
  clang clang-format libclang-rt-14-dev
  tmux socat srecord cups cups-client cups-bsd
  cups-filters ghostscript printer-driver-cups-pdf poppler-utils vim
  python3
  lintian man-db groff-base mandoc bash-completion
  python3-future python3-six python3-serial python3-requests
  time
  # make test-arch: the other architectures' -dev packages in a folder of
  # their own, their compilers, and qemu-user to run what they build.
  mmdebstrap qemu-user g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu
  g++-powerpc64le-linux-gnu g++-s390x-linux-gnu g++-mips64el-linux-gnuabi64
)

usage() {
  echo "Gebruik: scripts/setup.sh run|deb|test   of   scripts/setup.sh --list run|deb|test" >&2
  exit 2
}

set_of() {
  case "$1" in
    run) echo "${run_packages[@]}" ;;
    deb) echo "${run_packages[@]}" "${deb_packages[@]}" ;;
    test) echo "${run_packages[@]}" "${deb_packages[@]}" "${test_packages[@]}" ;;
  esac
}

list_only=false
if [ "${1:-}" = "--list" ]; then
  list_only=true
  shift
fi
[ $# -eq 1 ] || usage
name=$1
case "$name" in run | deb | test) ;; *) usage ;; esac
read -r -a packages <<<"$(set_of "$name")"
if $list_only; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup ($name): all ${#packages[@]} packages are installed."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "setup ($name): installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  # The commands root runs above, less their quiet flags: a minimal system
  # may have no sudo, its package lists may be empty, and the packages need
  # none of their recommendations.
  echo "km3712 ($name) needs these Debian packages. Install them as root with:" >&2
  echo "  apt-get update" >&2
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
