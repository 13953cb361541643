#!/usr/bin/env bash
# Installs the Debian packages the tutor needs to build (and, with "test", to run its
# tests), when they are missing. As root it runs apt-get itself, otherwise through sudo.
set -eu
build_pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libadplug-dev)
test_pkgs=(googletest libgtest-dev python3 xvfb xauth xdotool python3-xlib dpkg-dev file
           python3-clang-14)
pkgs=("${build_pkgs[@]}")
[ "${1:-}" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the missing Debian packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: apt-get install ${missing[*]}"; exit 1; }
  sudo=sudo
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
