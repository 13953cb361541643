#!/usr/bin/env bash
# Builds the tutor for the browser with Debian's Emscripten into build-web/ and puts the
# page together in build-web/site/ (static files only). Installs emscripten when missing.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v emcmake >/dev/null; then
  sudo=""
  [ "$(id -u)" != 0 ] && sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
    emscripten cmake ninja-build
fi
# Debian's emscripten finds its JavaScript tools (acorn) among Debian's node modules; a
# node from elsewhere does not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$top" -B "$top/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build-web" --target tutor
site="$top/build-web/site"
mkdir -p "$site"
cp "$top/build-web/tutor.js" "$top/build-web/tutor.wasm" "$top/build-web/tutor.data" "$site/"
cp "$top/web/index.html" "$top/web/tutor-page.js" "$top/web/tutor.css" "$site/"
cp "$top/assets/icons/64x64.png" "$site/icon.png"
echo "The page is in $site"
