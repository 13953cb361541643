#!/usr/bin/env bash
# Builds the tutor and runs every test: first builds the Windows program (build-win/, which
# the normal build's "windows" test runs under Wine), then the native tests once in the
# normal build and once with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# browser tests of the web build (web/test.sh). Installs missing Debian packages (and the
# npm packages of web/) first.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" test
jobs=$(nproc)
echo "== build-win (${SECONDS} s)"
"$top/scripts/build-windows.sh"
for variant in build build-asan; do
  extra=(-DTUTOR_WERROR=ON)
  [ $variant = build-asan ] && extra+=(-DTUTOR_SANITIZE=ON)
  echo "== $variant (${SECONDS} s)"
  cmake -S "$top" -B "$top/$variant" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
  cmake --build "$top/$variant" -j "$jobs"
  (cd "$top/$variant" && ctest --output-on-failure -j "$jobs")
done
echo "== web (${SECONDS} s)"
"$top/web/test.sh"
echo "== done (${SECONDS} s)"
