#!/usr/bin/env bash
# Removes what `make install` put in place: the files that the install
# manifest lists (cmake writes it at every install), under DESTDIR when it
# is set as it was for the install, and the project's own folders once they
# are empty. Nothing else: a file the manifest does not name stays, and so
# does every folder that others share.
#   [DESTDIR=DIR] uninstall.sh MANIFEST
set -euo pipefail

[ $# -eq 1 ] || {
  echo "Gebruik: scripts/uninstall.sh MANIFEST" >&2
  exit 2
}
manifest=$1
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest does not exist: nothing was installed from this tree" >&2
  exit 2
fi

status=0
removed=0
destdir=${DESTDIR:-}
while IFS= read -r listed || [ -n "$listed" ]; do
  [ -n "$listed" ] || continue
  path=$destdir$listed
  # Only what an install writes: an absolute path to a file, never a folder,
  # and no step up or sideways that could lead elsewhere.
  case "$listed" in
    /*) ;;
    *)
      echo "uninstall: $manifest: left alone, not an absolute path: $listed" >&2
      status=2
      continue
      ;;
  esac
  case "$path/" in
    */../* | */./*)
      echo "uninstall: $manifest: left alone, not a plain path: $path" >&2
      status=2
      continue
      ;;
  esac
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    echo "uninstall: $manifest: left alone, a folder: $path" >&2
    status=2
    continue
  fi
  if [ ! -e "$path" ] && [ ! -L "$path" ]; then
    echo "-- Not there: $path"
    continue
  fi
  if rm -f -- "$path"; then
    echo "-- Removed: $path"
    removed=$((removed + 1))
  else
    status=2
    continue
  fi
  folder=$(dirname -- "$path")
  if [ "$(basename -- "$folder")" = km3712 ]; then
    rmdir --ignore-fail-on-non-empty -- "$folder"
  fi
done <"$manifest"

echo "uninstall: $removed files removed, as listed in $manifest"
exit $status
