#!/usr/bin/env bash
# Builds the tutor for 64-bit ARM Linux (Debian 12 arm64, as Raspberry Pi OS is) on this
# amd64 machine, into build-arm64/: the program (-O2), the test programs that
# tests/arm64_test.sh runs under qemu-aarch64-static, and the Debian package
# tutor_VERSION_arm64.deb (the same files as the amd64 package; its dependencies computed
# from the arm64 libraries' own symbols files).
# Debian's arm64 libraries are not installed on this machine, so that its amd64 development
# packages stay as they are: a private apt configuration (build-arm64/apt, the machine's
# sources read for arm64 only) downloads them, and they are unpacked into
# build-arm64/sysroot, which the compiler links with and qemu runs the programs in.
# Installs the Debian packages it needs (the cross compiler, qemu, lintian) when missing.
#   build-arm64.sh [armhf]
# armhf: the same for 32-bit ARM (ARMv7: Raspberry Pi OS 32-bit on a Pi 2 or later), into
# build-armhf/ (tests/arm64_test.sh takes that folder too).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-arm64}
case $arch in
  arm64) triplet=aarch64-linux-gnu ;;
  armhf) triplet=arm-linux-gnueabihf ;;
  *) echo "usage: $0 [armhf]" >&2; exit 2 ;;
esac
out="$top/build-$arch"
jobs=${JOBS:-$(nproc)}

"$top/scripts/deps.sh" $arch

# The target's libraries: what the program links with, and googletest for the unit tests.
libs=(libsdl2-dev libpng-dev libx11-dev libgtest-dev)
apt_dir="$out/apt" sysroot="$out/sysroot"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
touch "$apt_dir/status"  # nothing installed: apt resolves every dependency
apt_opts=(-q -o APT::Architecture=$arch -o APT::Architectures::=$arch
  -o Dir::State="$apt_dir/state" -o Dir::State::status="$apt_dir/status"
  -o Dir::Cache="$apt_dir/cache" -o Dir::Etc::Preferences=/dev/null
  -o Dir::Etc::PreferencesParts=/dev/null)
echo "== the $arch libraries"
apt-get "${apt_opts[@]}" update >"$apt_dir/update.log" 2>&1 ||
  { cat "$apt_dir/update.log"; exit 1; }
wanted=$(apt-get "${apt_opts[@]}" -s install --no-install-recommends "${libs[@]}" | grep '^Inst ' | sort)
stamp=$(echo "$wanted" | sha256sum | cut -c1-16)
if [ "$(cat "$sysroot/.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "   downloading and unpacking $(echo "$wanted" | wc -l) packages into $sysroot"
  apt-get "${apt_opts[@]}" clean
  apt-get "${apt_opts[@]}" install -d -y --no-install-recommends "${libs[@]}" >"$apt_dir/install.log"
  rm -rf "$sysroot" "$out/control"
  mkdir -p "$sysroot" "$out/control"
  for deb in "$apt_dir"/cache/archives/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
    # A library's symbols or shlibs file, for dpkg-shlibdeps: kept with the library in a
    # folder of its own, as in a package's build tree.
    if dpkg-deb -I "$deb" | grep -Eq '^ +[0-9]+ bytes, +[0-9]+ lines +(symbols|shlibs)'; then
      dpkg-deb -R "$deb" "$out/control/$(dpkg-deb -f "$deb" Package)"
    fi
  done
  # Links to absolute paths point into the sysroot instead of this machine's folders.
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$(readlink "$link")")" "$link"
  done
  echo "$stamp" >"$sysroot/.stamp"
fi

echo "== tutor for $arch"
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/debian-cross.cmake" \
  -DTUTOR_CROSS=$triplet -DTUTOR_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTUTOR_WERROR=ON >/dev/null
cmake --build "$out" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
echo "$arch" >"$out/arch.txt"  # for tests/arm64_test.sh

echo "== tutor_${version}_$arch.deb"
# The dependencies: dpkg-shlibdeps on the program installed as in a package's build tree,
# reading the target's libraries' symbols files.
pkg="$out/package"
rm -rf "$pkg" && mkdir -p "$pkg/debian/tutor/DEBIAN"
cmake --install "$out" --prefix "$pkg/debian/tutor/usr" --strip >/dev/null
printf 'Source: tutor\n\nPackage: tutor\nArchitecture: any\n' >"$pkg/debian/control"
search=()
for d in "$out"/control/*; do search+=("-S$d"); done
depends=$(cd "$pkg" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "${search[@]}" debian/tutor/usr/games/tutor |
  sed -n 's/^shlibs:Depends=//p')
case "$depends" in
  *libsdl2*) ;;
  *) echo "$0: no dependencies found for the program (got '$depends')" >&2; exit 1 ;;
esac
(cd "$out" && cpack -G DEB -B "$pkg" -D CPACK_DEBIAN_PACKAGE_ARCHITECTURE=$arch \
  -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF -D "CPACK_DEBIAN_PACKAGE_DEPENDS=$depends" >"$pkg/cpack.log") || { cat "$pkg/cpack.log"; exit 1; }
deb="$out/tutor_${version}_$arch.deb"
mv "$pkg/tutor_${version}_$arch.deb" "$deb"
echo "Built $out/tutor and $deb"
echo "   Depends: $depends"
