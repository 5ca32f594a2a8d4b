#!/usr/bin/env bash
# Builds the Debian package in a release tree of its own:
#   scripts/build_deb.sh BUILD_DIR [JOBS]
# and prints the path of the .deb it made.
set -euo pipefail
dir=$1
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKM_TESTS=OFF -DKM_DEB=ON >/dev/null
cmake --build "$dir" -j "$jobs" >/dev/null
rm -f "$dir"/km3712_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/km3712_*.deb
