#!/usr/bin/env bash
# The browser tests: builds the native tutor (the reference) and the web page, installs
# Debian's chromium and the npm packages of web/package.json when missing, and runs the
# page in headless chromium against native headless runs (every web/test/*.test.js).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
sudo=""
[ "$(id -u)" != 0 ] && sudo=sudo
missing=()
command -v chromium >/dev/null || missing+=(chromium)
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
# Every test file of web/test/, one after another (each drives its own browser).
node --test --test-concurrency=1 test/*.test.js
