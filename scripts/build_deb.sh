#!/usr/bin/env bash
# Builds the Debian package as Debian's builders do, with dpkg-buildpackage,
# from a copy of the source tree:
#   scripts/build_deb.sh OUT_DIR [JOBS [ARCH]]
#   scripts/build_deb.sh --source OUT_DIR
# ARCH (a Debian architecture such as armhf) cross-builds for it. The package
# and its build log go into OUT_DIR; the path of the .deb is printed. With
# --source, the source package instead (the .dsc is printed). The
# copy keeps dpkg-buildpackage's build tree between runs, so that a second
# run builds only what changed. DEB_BUILD_OPTIONS=nocheck skips the tests.
set -euo pipefail
source=false
if [ "${1:-}" = --source ]; then
  source=true
  shift
fi
out=$1
jobs=${2:-$(nproc)}
arch=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
src=$out/src
log=$out/build.log

mkdir -p "$src"
# The tree as it is now (tracked and new files; nothing git ignores), the
# build tree excepted; modification times kept so that make sees what changed.
find "$src" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && while IFS= read -r -d '' f; do
      [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"
    done) | (cd "$root" && xargs -0 cp --parents -a -t "$src")
else
  tar -C "$root" --exclude=./build --exclude='./obj-*' -cf - . | tar -C "$src" -xf -
fi

host=${arch:-$(dpkg --print-architecture)}
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
rm -f "$out"/km3712_"$version"_* "$out"/km3712-dbgsym_"$version"_*
rm -f "$out"/km3712_"$version".dsc "$out"/km3712_"$version".tar.* "$out"/km3712_"$version"_source.*
if $source; then
  options=(-us -uc -S)
else
  options=(-us -uc -b --no-pre-clean -J"$jobs")
fi
[ -n "$arch" ] && options+=(-a "$arch")
# DEB_BUILD_OPTIONS=nocheck asks for the build profile too, as Debian's
# builders do, so that the tests' build dependencies are not needed.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) options+=(-Pnocheck) ;;
esac
if ! (cd "$src" && dpkg-buildpackage "${options[@]}") >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "make deb: the package was not built; the whole log is $log" >&2
  exit 1
fi
if $source; then
  ls "$out/km3712_$version.dsc"
else
  ls "$out/km3712_${version}_$host.deb"
fi
