#!/usr/bin/env bash
# Builds the tutor for 64-bit Windows on Debian 12 with mingw-w64, into build-win/:
# tutor.exe (one file, linked statically), calcivo2-VERSION-windows.zip (the program, its
# data, README and licences), calcivo2-VERSION-setup.exe (the installer, made with NSIS) and
# calcivo2-VERSION.msi (for deployment tools, made with msitools' wixl); the last three are
# put together by scripts/package-windows.sh (scripts/sign-windows.sh signs them).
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

"$top/scripts/package-windows.sh" "$out"
