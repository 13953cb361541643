#!/usr/bin/env bash
# Builds the tutor for 64-bit Windows on Debian 12 with mingw-w64, into build-win/:
# tutor.exe (one file, linked statically), calcivo2-VERSION-windows.zip (the program, its
# data, README and licences), calcivo2-VERSION-setup.exe (the installer, made with NSIS) and
# calcivo2-VERSION.msi (for deployment tools, made with msitools' wixl).
# Installs the Debian packages it needs when they are missing (with sudo when not root).
# SDL2 and libpng are compiled from Debian's source packages (the versions installed
# natively where the archive has them) and kept in build-win/deps/; zlib is Debian's
# mingw-w64 build; the FM emulator is the tree's copy (third_party/nukedopl), checked
# against Debian's source package of adplug.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-win"
jobs=${JOBS:-$(nproc)}
host=x86_64-w64-mingw32

"$top/scripts/deps.sh" windows

# Debian's sources, unpacked once.
"$top/scripts/debian-source.sh" "$out/debian" libsdl2:libsdl2-dev libpng1.6:libpng-dev \
  adplug:libadplug-dev

# SDL2 and libpng, static, into build-win/deps/prefix; rebuilt only when their source or
# the toolchain file changes.
toolchain="$top/cmake/mingw-w64-x86_64.cmake"
prefix="$out/deps/prefix"
# SDL2 without what the tutor never uses (game controllers, haptics, sensors, the GL and
# Vulkan renderers): a shorter build and a smaller program.
sdl_opts=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_STATIC_PIC=OFF -DSDL_JOYSTICK=OFF
  -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_OPENGL=OFF
  -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF)
stamp=$( (cat "$out/debian/libsdl2/.debian-source" "$out/debian/libpng1.6/.debian-source" "$toolchain"
  echo "${sdl_opts[*]}") | sha256sum | cut -c1-16)
if [ "$(cat "$out/deps/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "== cross-building SDL2 and libpng (once)"
  rm -rf "$out/deps" && mkdir -p "$out/deps"
  cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTUTOR_WIN_PREFIX="$prefix"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")
  cmake -S "$out/debian/libsdl2" -B "$out/deps/sdl2" "${cross[@]}" "${sdl_opts[@]}" \
    >"$out/deps/sdl2.log"
  cmake --build "$out/deps/sdl2" -j "$jobs" >>"$out/deps/sdl2.log"
  cmake --install "$out/deps/sdl2" >>"$out/deps/sdl2.log"
  # zlib: Debian's mingw-w64 build, its static library (not the DLL's import library).
  cmake -S "$out/debian/libpng1.6" -B "$out/deps/libpng" "${cross[@]}" -DPNG_SHARED=OFF \
    -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="/usr/$host/lib/libz.a" -DZLIB_LIBRARY_RELEASE="/usr/$host/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$host/include" \
    >"$out/deps/libpng.log"
  cmake --build "$out/deps/libpng" -j "$jobs" >>"$out/deps/libpng.log"
  cmake --install "$out/deps/libpng" >>"$out/deps/libpng.log"
  echo "$stamp" >"$out/deps/stamp"
fi

# The FM emulator: the tree's copy of AdPlug's files (third_party/nukedopl), compiled as
# natively and in the page; checked here against Debian's source package.
for f in nukedopl.c nukedopl.h COPYING; do
  src=$out/debian/adplug/src/$f
  [ $f = COPYING ] && src=$out/debian/adplug/COPYING
  if ! cmp -s "$src" "$top/third_party/nukedopl/$f"; then
    echo "$0: third_party/nukedopl/$f differs from Debian's ($(cat "$out/debian/adplug/.debian-source"))" >&2
    exit 1
  fi
done

echo "== tutor.exe"
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTUTOR_WIN_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DTUTOR_WERROR=ON -DTUTOR_TESTS=OFF \
  -DZLIB_LIBRARY="/usr/$host/lib/libz.a" -DZLIB_LIBRARY_RELEASE="/usr/$host/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$host/include" >/dev/null
cmake --build "$out" -j "$jobs" --target tutor
version=$(cat "$out/version.txt")

echo "== calcivo2-$version-windows.zip and calcivo2-$version-setup.exe"
stage="$out/package/calcivo2-$version"
rm -rf "$out/package" && mkdir -p "$stage/licences"
cp "$out/tutor.exe" "$stage/"
cp "$top"/assets/*.dat "$top"/assets/*.voc "$stage/"
sed 's/$/\r/' "$top/packaging/windows/README.txt" | sed "s/@VERSION@/$version/g" >"$stage/README.txt"
lic="$stage/licences"
cp "$top/packaging/windows/copyright.txt" "$lic/copyright.txt"
cp "$top/third_party/nukedopl/COPYING" "$lic/LGPL-2.1.txt"
mkdir -p "$lic/nukedopl"
cp "$top"/third_party/nukedopl/*.[ch] "$lic/nukedopl/"
cp "$out/debian/adplug/.debian-source" "$lic/nukedopl/SOURCE"
cp "$out/debian/libsdl2/LICENSE.txt" "$lic/SDL2.txt"
cp "$out/debian/libpng1.6/LICENSE" "$lic/libpng.txt"
# zlib's licence as its header gives it (Debian's copyright file names Linux paths).
awk '/Copyright \(C\) 1995-/{p=1} p&&/^\*\//{exit} p{print}' "/usr/$host/include/zlib.h" |
  sed 's/^  //' >"$lic/zlib.txt"
for f in "$lic"/*.txt "$lic"/nukedopl/SOURCE; do sed -i 's/\r*$/\r/' "$f"; done
(cd "$out/package" && rm -f "$out/calcivo2-$version-windows.zip" &&
  TZ=UTC zip -q -X -r "$out/calcivo2-$version-windows.zip" "calcivo2-$version")
# The installer's list of files: installed one by one, and removed one by one.
{
  echo '!macro TUTOR_INSTALL_FILES'
  (cd "$stage" && find . -type d ! -name . | sed 's|^\./||' | LC_ALL=C sort) | tr / '\\' |
    while read -r d; do echo "  CreateDirectory \"\$INSTDIR\\$d\""; done
  (cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | while read -r f; do
    w=$(echo "$f" | tr / '\\')
    echo "  File \"/oname=$w\" \"$stage/$f\""
  done
  echo '!macroend'
  echo '!macro TUTOR_UNINSTALL_FILES'
  (cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | tr / '\\' |
    while read -r f; do echo "  Delete \"\$INSTDIR\\$f\""; done
  (cd "$stage" && find . -type d ! -name . | sed 's|^\./||' | LC_ALL=C sort -r) | tr / '\\' |
    while read -r d; do echo "  RMDir \"\$INSTDIR\\$d\""; done
  echo '!macroend'
  echo "!define TUTOR_SIZE_KB $(du -sk "$stage" | cut -f1)"
} >"$out/package/files.nsh"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DYEAR="$(cat "$out/year.txt")" -DSTAGE="$stage" -DFILES="$out/package/files.nsh" -DICON="$out/tutor.ico" \
  -DOUTFILE="$out/calcivo2-$version-setup.exe" "$top/packaging/windows/tutor.nsi"
# The MSI: the same files, one component each (wixl's own GUID for each, from its path).
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Fragment>'
  echo '<DirectoryRef Id="INSTALLDIR">'
  n=0 comps=()
  tree() {  # DIR (relative to the stage, "." for its top): its files, then its folders
    local d=$1 f
    for f in $(cd "$stage/$d" && find . -maxdepth 1 -type f | sed 's|^\./||' | LC_ALL=C sort); do
      n=$((n + 1)) && comps+=("c$n")
      echo "<Component Id=\"c$n\" Guid=\"*\" Win64=\"yes\"><File Id=\"f$n\" KeyPath=\"yes\" Source=\"calcivo2-$version/$d/$f\"/></Component>"
    done
    for f in $(cd "$stage/$d" && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort); do
      n=$((n + 1))
      echo "<Directory Id=\"d$n\" Name=\"$f\">"
      tree "$d/$f"
      echo '</Directory>'
    done
  }
  tree .
  echo '</DirectoryRef></Fragment><Fragment><ComponentGroup Id="Files">'
  for c in "${comps[@]}"; do echo "<ComponentRef Id=\"$c\"/>"; done
  echo '</ComponentGroup></Fragment></Wix>'
} >"$out/package/files.wxs"
# A product code of its own for each version, the same in every build of it.
product=$(python3 -c 'import sys, uuid; print(uuid.uuid5(uuid.UUID("5a33eea8-7811-4aa9-a15d-d49ea24fdee7"), sys.argv[1]))' "$version")
# wixl takes the files' paths relative to the folder it runs in.
cp "$out/tutor.ico" "$top/packaging/windows/tutor.wxs" "$out/package/"
(cd "$out/package" && wixl -a x64 -D Version="$version" -D ProductCode="$product" -D Icon=tutor.ico \
  -o "$out/calcivo2-$version.msi" tutor.wxs files.wxs)
echo "Built $out/tutor.exe, $out/calcivo2-$version-windows.zip, $out/calcivo2-$version-setup.exe and $out/calcivo2-$version.msi"
