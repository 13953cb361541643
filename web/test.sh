#!/usr/bin/env bash
# The browser tests: builds the native tutor (the reference) and the web page, installs the
# Debian packages they need when missing (chromium, firefox-esr, webkit2gtk-driver with its
# MiniBrowser, Xvfb for it, PulseAudio for Firefox's sound) and the npm packages of
# web/package.json, and runs the page in headless chromium (every check), and the same page checks in firefox-esr and WebKitGTK,
# against native headless runs. TUTOR_ENGINES="chromium firefox webkit" chooses the engines
# of web/test/engines.test.js.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
sudo=""
[ "$(id -u)" != 0 ] && sudo=sudo
missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v firefox-esr >/dev/null || missing+=(firefox-esr)
command -v WebKitWebDriver >/dev/null || missing+=(webkit2gtk-driver)
command -v Xvfb >/dev/null || missing+=(xvfb)
# Firefox plays only into a sound server: the tests start one of their own with a null sink.
command -v pulseaudio >/dev/null || missing+=(pulseaudio)
command -v pactl >/dev/null || missing+=(pulseaudio-utils)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the missing Debian packages: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target tutor
"$top/web/build.sh"

cd "$top/web"
npm ci --no-audit --no-fund --prefer-offline
# Every test file of web/test/, one at a time: the sound checks count underruns, which a
# browser starved of CPU by another file's browsers would add.
# TUTOR_TEST_UNDER: a command the tests run under (scripts/test.sh --stress: taskset -c 0,1).
${TUTOR_TEST_UNDER:-} node --test --test-concurrency=1 test/*.test.js
