#!/usr/bin/env bash
# Builds the tutor for the browser with Debian's Emscripten into build-web/ and puts the
# page together in build-web/site/ (static files only). Installs emscripten (and what the
# fetch of the FM emulator's source needs) when missing.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
missing=()
command -v emcmake >/dev/null || missing+=(emscripten cmake ninja-build)
command -v xz >/dev/null || missing+=(xz-utils)
command -v brotli >/dev/null || missing+=(brotli)
command -v dpkg-source >/dev/null || missing+=(dpkg-dev)
[ -f /usr/share/keyrings/debian-archive-keyring.gpg ] || missing+=(debian-archive-keyring)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" != 0 ] && sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The FM synthesiser's emulator (Nuked OPL3, LGPL-2.1 or later) is compiled from AdPlug's
# files in third_party/nukedopl, as natively. They are checked here against Debian's source
# package of AdPlug, the version installed natively when there is one, kept in
# build-web/adplug/.
adplug="$top/build-web/adplug"
if [ ! -f "$adplug/nukedopl.c" ]; then
  "$top/scripts/debian-source.sh" "$top/build-web/debian" adplug:libadplug-dev
  mkdir -p "$adplug.new"
  cp "$top"/build-web/debian/adplug/src/nukedopl.[ch] "$top/build-web/debian/adplug/COPYING" "$adplug.new/"
  cp "$top/build-web/debian/adplug/.debian-source" "$adplug.new/SOURCE"
  rm -rf "$adplug" && mv "$adplug.new" "$adplug"
fi
for f in nukedopl.c nukedopl.h COPYING; do
  if ! cmp -s "$adplug/$f" "$top/third_party/nukedopl/$f"; then
    echo "web/build.sh: third_party/nukedopl/$f differs from Debian's ($(cat "$adplug/SOURCE"))" >&2
    exit 1
  fi
done

# Debian's emscripten finds its JavaScript tools (acorn) among Debian's node modules; a
# node from elsewhere does not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$top" -B "$top/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build-web" --target tutor
# The page is put together afresh: a file left from an earlier build (one since renamed or
# removed) would be served and kept for starting offline.
site="$top/build-web/site"
rm -rf "$site"
mkdir -p "$site"
cp "$top/build-web/tutor.js" "$top/build-web/tutor.wasm" "$top/build-web/tutor.data" "$site/"
cp "$top/web/index.html" "$top/web/tutor.css" "$top/web/manifest.webmanifest" "$site/"
cp "$top"/web/page-*.js "$top/web/touch-keys.js" "$top/web/audio-worklet.js" "$site/"
cp "$top/assets/icons/64x64.png" "$site/icon.png"
mkdir -p "$site/icons"
cp "$top"/assets/icons/{48x48,64x64,128x128,192x192,256x256,512x512}.png "$site/icons/"
cp "$top"/assets/icons/maskable-{192x192,512x512}.png "$site/icons/"
# The licences, and the source of the FM emulator compiled into tutor.wasm (LGPL).
mkdir -p "$site/licences"
cp "$top/packaging/copyright" "$site/licences/copyright.txt"
cp "$top/third_party/nukedopl/COPYING" "$site/licences/LGPL-2.1.txt"
cp "$top"/third_party/nukedopl/*.[ch] "$top/third_party/nukedopl/README.md" "$site/licences/"

# The service worker keeps every file of the page for starting offline: their list, and a
# version that changes with any of them (a new build replaces the old copy).
rm -f "$site"/sw.js "$site"/*.gz "$site"/*.br "$site"/*/*.gz "$site"/*/*.br
files=$(cd "$site" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
version=$(cd "$site" && sha256sum $files | sha256sum | cut -c1-16)
list="'./'"
for f in $files; do list="$list, '$f'"; done
sed -e "s|^const kVersion = .*|const kVersion = '$version';|" \
  -e "/^const kFiles = /,/];\$/c\\
const kFiles = [$list];" "$top/web/sw.js" >"$site/sw.js"

# Compressed copies beside the files that shrink by a tenth or more, for web/serve.py to
# send to browsers that take them (pictures in PNG are compressed already).
for f in $(cd "$site" && find . -type f ! -name '*.png' | sed 's|^\./||'); do
  gzip -9 -n -c "$site/$f" >"$site/$f.gz"
  brotli -q 11 -c "$site/$f" >"$site/$f.br"
  size=$(stat -c %s "$site/$f")
  for c in gz br; do
    [ $(($(stat -c %s "$site/$f.$c") * 10)) -le $((size * 9)) ] || rm "$site/$f.$c"
  done
done
# What the page loads, in bytes: as built, and as gzip and brotli make it (what web/serve.py
# sends is the smallest of the three that was kept).
(
  cd "$site"
  printf '%-28s %10s %10s %10s\n' file bytes gzip brotli
  total=0 tgz=0 tbr=0
  for f in $(find . -type f ! -name '*.gz' ! -name '*.br' | sed 's|^\./||' | LC_ALL=C sort); do
    n=$(stat -c %s "$f")
    gz=$(gzip -9 -n -c "$f" | wc -c)
    br=$(brotli -q 11 -c "$f" | wc -c)
    printf '%-28s %10d %10d %10d\n' "$f" "$n" "$gz" "$br"
    total=$((total + n)) tgz=$((tgz + gz)) tbr=$((tbr + br))
  done
  printf '%-28s %10d %10d %10d\n' total "$total" "$tgz" "$tbr"
)
echo "The page is in $site"
