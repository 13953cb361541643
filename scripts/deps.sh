#!/usr/bin/env bash
# Installs the Debian packages the tutor needs to build (and, with "test", to run its
# tests; with "windows", to build the Windows program; with "ci", all of them and those of
# the browser tests, which web/test.sh and web/build.sh would otherwise install one by
# one; with "arm64" or "armhf", to cross-build the arm64 or armhf program and run it under
# qemu), when they are missing. As root it runs apt-get itself, otherwise through sudo.
# APT_UPDATED=1 skips the apt-get update before installing.
set -eu
build_pkgs=(cmake ninja-build gcc g++ pkg-config libsdl2-dev libx11-dev libpng-dev)
# libadplug-dev: its header is compared with the FM emulator's copy in third_party/nukedopl.
test_pkgs=(googletest libgtest-dev python3 xvfb xauth xdotool python3-xlib x11-apps x11-utils openbox dpkg-dev
           file valgrind clang-format git python3-clang-14 libadplug-dev wine wine64 unzip
           faketime)
windows_pkgs=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev nsis wixl osslsigncode wine wine64 icoutils
              zip cmake ninja-build dpkg-dev xz-utils debian-archive-keyring python3)
# The ARM libraries themselves are unpacked into build-arm64/sysroot (build-armhf/) by
# scripts/build-arm64.sh, not installed.
cross_pkgs=(qemu-user-static cmake ninja-build dpkg-dev lintian file)
pkgs=("${build_pkgs[@]}")
case "${1:-}" in
  test) pkgs+=("${test_pkgs[@]}") ;;
  ci) pkgs+=("${test_pkgs[@]}" "${windows_pkgs[@]}") ;;
  windows) pkgs=("${windows_pkgs[@]}") ;;
  arm64 | armhf) pkgs=("crossbuild-essential-$1" "${cross_pkgs[@]}") ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${1:-}" = ci ]; then
  # The browser tests' tools, looked for as the web scripts look for them (a node.js from
  # elsewhere brings its own npm).
  for c in chromium:chromium firefox-esr:firefox-esr WebKitWebDriver:webkit2gtk-driver \
           pulseaudio:pulseaudio pactl:pulseaudio-utils node:nodejs npm:npm emcmake:emscripten \
           xz:xz-utils; do
    command -v "${c%%:*}" >/dev/null || missing+=("${c#*:}")
  done
  [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] || missing+=(debian-archive-keyring)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the missing Debian packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: apt-get install ${missing[*]}"; exit 1; }
  sudo=sudo
fi
[ "${APT_UPDATED:-0}" = 1 ] || $sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
