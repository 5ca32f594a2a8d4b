#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libncurses-dev
  libcups2-dev
  googletest libgtest-dev libgmock-dev
  clang clang-format libclang-rt-14-dev
  tmux socat srecord cups cups-client cups-bsd
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "km3712 needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
