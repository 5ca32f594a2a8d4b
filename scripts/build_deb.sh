#!/usr/bin/env bash
# Builds the Debian package as Debian's builders do, with dpkg-buildpackage,
# from a copy of the source tree:
#   scripts/build_deb.sh OUT_DIR [JOBS [ARCH]]
#   scripts/build_deb.sh --source OUT_DIR
# The package and its build log go into OUT_DIR, and the path of the .deb is
# printed; with --source, the source package (the .dsc is printed). The copy
# keeps dpkg-buildpackage's build tree between runs, so that a second run
# builds only what changed. DEB_BUILD_OPTIONS=nocheck skips the tests.
#
# ARCH, a Debian architecture other than this machine's (armhf, i386 ...),
# cross-builds for it with Debian's cross compiler in a build chroot of this
# Debian release, which mmdebstrap makes for the build and drops after it:
# apt brings the architecture's -dev packages into the chroot, so the host's
# own packages stay as they are. That needs root and the Debian mirror; the
# tests cannot run there.
set -euo pipefail
source=false
if [ "${1:-}" = --source ]; then
  source=true
  shift
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
build=$(dpkg --print-architecture)
host=${3:-$build}
root=$(cd "$(dirname "$0")/.." && pwd)
log=$out/build.log
src=$out/src
[ "$host" = "$build" ] || src=$out/src-$host
if [ "$host" != "$build" ]; then
  if ! dpkg-architecture -a"$host" >/dev/null 2>&1; then
    echo "make deb ARCH=$host: dpkg knows no architecture of that name" >&2
    exit 2
  fi
  if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
    echo "make deb ARCH=$host: the cross build runs as root, with mmdebstrap" \
      "(apt-get install --no-install-recommends mmdebstrap)" >&2
    exit 1
  fi
fi

# The tree as it is now (tracked and new files; nothing git ignores), the
# build tree excepted; modification times kept so that make sees what changed.
mkdir -p "$src"
find "$src" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
    done | xargs -0 cp --parents -a -t "$src")
else
  tar -C "$root" --exclude=./build --exclude='./obj-*' -cf - . | tar -C "$src" -xf -
fi

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
if $source; then
  rm -f "$out"/km3712_"$version".dsc "$out"/km3712_"$version".tar.* "$out"/km3712_"$version"_source.*
  options=(-us -uc -S)
else
  rm -f "$out"/km3712_"$version"_"$host".* "$out"/km3712-dbgsym_"$version"_"$host".deb
  options=(-us -uc -b --no-pre-clean -J"$jobs")
fi
# DEB_BUILD_OPTIONS=nocheck asks for the build profile too, as Debian's
# builders do, so that the tests' build dependencies are not needed.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) options+=(-Pnocheck) ;;
esac

cross_build() {
  local codename files=()
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  for f in km3712_"$version"_"$host".{deb,buildinfo,changes} km3712-dbgsym_"$version"_"$host".deb; do
    files+=("/build/$f")
  done
  # A security archive that does not carry the architecture (Debian 12's
  # has no s390x or mips64el) would give this machine's C library a version
  # the architecture's cannot match; the chroot does without it then.
  local hooks=() security
  for security in /var/lib/apt/lists/*-security_InRelease; do
    if [ -f "$security" ] && grep -q '^Architectures:' "$security" &&
      ! grep -q "^Architectures:.* $host\( \|\$\)" "$security"; then
      hooks=(--setup-hook='sed -i "/-security/d" "$1/etc/apt/sources.list"')
    fi
  done
  # apt resolves the package's own build dependencies for the cross build.
  mmdebstrap --variant=apt --architectures="$build,$host" "${hooks[@]}" \
    --include=build-essential,crossbuild-essential-"$host" \
    --customize-hook='mkdir -p "$1/build/src"' \
    --customize-hook="sync-in $src /build/src" \
    --customize-hook="chroot \"\$1\" apt-get build-dep -y --no-install-recommends \
        --host-architecture=$host -Pcross,nocheck /build/src" \
    --customize-hook="chroot \"\$1\" env DEB_BUILD_OPTIONS='nocheck parallel=$jobs' \
        sh -c 'cd /build/src && dpkg-buildpackage ${options[*]} -a$host -Pcross,nocheck'" \
    --customize-hook="copy-out ${files[*]} $out" \
    "$codename" /dev/null
}

if [ "$host" = "$build" ]; then
  made() { (cd "$src" && dpkg-buildpackage "${options[@]}"); }
else
  made() { cross_build; }
fi
if ! made >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "make deb: the package was not built; the whole log is $log" >&2
  exit 1
fi
if $source; then
  ls "$out/km3712_$version.dsc"
else
  ls "$out/km3712_${version}_$host.deb"
fi
