#!/bin/bash
# The build keeps the layers' order: a small build of the bottom layer (the platform's seam)
# with one more source planted in it compiles and links while the source uses the seam
# alone, and fails once it includes a header of the layer above or calls into it.
#   layers_test.sh SOURCE_DIR WORK_DIR
set -u
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
plant=$work/planted.cpp
log=$work/build.log
target=layer_check_tutor_platform_seam

echo '#include "platform/seam/core.h"
void planted() { platform::now_ms(); }' >"$plant"
if ! cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTUTOR_TESTS=OFF \
    "-DTUTOR_LAYER_PLANT=platform/seam=$plant" >"$log" 2>&1; then
  cat "$log"
  echo "layers: the check build does not configure"
  exit 1
fi

fail=0
# build WHAT EXPECT: builds the seam's check with the planted source as it is now; EXPECT is
# "ok" or a text the failing build must print.
build() {
  local what=$1 expect=$2
  if cmake --build "$work/build" --target $target >"$log" 2>&1; then
    [ "$expect" = ok ] && { echo "ok: $what builds"; return; }
    echo "FAIL: $what builds"
  elif [ "$expect" != ok ] && grep -qF -- "$expect" "$log"; then
    echo "ok: $what fails the build: $(grep -F -m1 -- "$expect" "$log" | sed 's/^.*src\///')"
    return
  else
    echo "FAIL: $what: the build failed otherwise than with \"$expect\""
    tail -20 "$log"
  fi
  fail=1
}

build "a source of the seam using the seam" ok
echo '#include "platform/graphics/graph.h"
void planted() { CLEARDEVICE(); }' >"$plant"
build "an include of the graphics kernel from the seam" "platform/graphics/graph.h: No such file"
echo 'void CLEARDEVICE();  // declared by hand: no include gives it away
void planted() { CLEARDEVICE(); }' >"$plant"
build "a call from the seam into the graphics kernel" "undefined reference to \`CLEARDEVICE()'"
exit $fail
