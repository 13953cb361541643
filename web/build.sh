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
  apt_dir="$top/build-web/apt"
  rm -rf "$apt_dir" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/get" "$apt_dir/parts"
  # The source packages of the Debian archive this machine's apt already uses: its entries
  # signed with Debian's archive key, turned from binary into source entries.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -q 'debian-archive-keyring' "$f" &&
      sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && grep -E '^deb[[:space:]]' "$f" | grep -v 'deb-src' | sed 's/^deb[[:space:]]/deb-src /' \
      >>"$apt_dir/parts/system.list"
  done
  apt_opts=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  # apt checks the index against the archive's signature and the files against the index.
  apt-get "${apt_opts[@]}" update >/dev/null || true  # a third-party entry may have no sources
  fetch() {
    (cd "$apt_dir/get" && apt-get "${apt_opts[@]}" source --download-only "$1" 2>&1 |
      grep -v 'unsandboxed as root') || true
  }
  native=$(dpkg-query -W -f='${Version}' libadplug-dev 2>/dev/null || true)
  [ -n "$native" ] && fetch "adplug=$native"
  ls "$apt_dir"/get/adplug_*.dsc >/dev/null 2>&1 || fetch adplug
  orig=$(ls "$apt_dir"/get/adplug_*.orig.tar.* 2>/dev/null | head -n1)
  [ -n "$orig" ] || { echo "web/build.sh: could not fetch Debian's source of adplug" >&2; exit 1; }
  mkdir -p "$apt_dir/x"
  tar -xf "$orig" -C "$apt_dir/x" --strip-components=1 --wildcards \
    '*/src/nukedopl.c' '*/src/nukedopl.h' '*/COPYING'
  mkdir -p "$adplug.new"
  mv "$apt_dir"/x/src/nukedopl.[ch] "$apt_dir/x/COPYING" "$adplug.new/"
  touch "$adplug.new"/*
  (cd "$apt_dir/get" && ls adplug_*.dsc) >"$adplug.new/SOURCE"
  rm -rf "$adplug" && mv "$adplug.new" "$adplug"
  rm -rf "$apt_dir"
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
site="$top/build-web/site"
mkdir -p "$site"
cp "$top/build-web/tutor.js" "$top/build-web/tutor.wasm" "$top/build-web/tutor.data" "$site/"
cp "$top/web/index.html" "$top/web/tutor-page.js" "$top/web/audio-worklet.js" "$top/web/tutor.css" "$site/"
cp "$top/web/touch-keys.js" "$top/web/manifest.webmanifest" "$site/"
cp "$top/assets/icons/64x64.png" "$site/icon.png"
mkdir -p "$site/icons"
cp "$top"/assets/icons/{48x48,64x64,128x128,256x256}.png "$site/icons/"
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
echo "The page is in $site"
