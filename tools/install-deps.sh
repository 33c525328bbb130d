#!/usr/bin/env bash
# Installs every Debian package Quarvel needs to build, test and run. Idempotent: does
# nothing when all of them are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libgtest-dev libgmock-dev libicu-dev
  ntfs-3g sleuthkit libfsntfs-utils xz-utils fdisk gdisk attr
  g++-mingw-w64-x86-64
  xvfb xauth x11-apps imagemagick dbus-x11 xdg-utils
  python3 time
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
echo "install-deps: installing ${missing[*]}" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
