#!/usr/bin/env bash
# The checkout holds the sources, not what runs leave behind: no screenshot, recording or
# trace is kept at its top, and the build folders and the browser tests' npm packages are
# ignored (tests and tools write their files into the build folder).
#   surface_test.sh SOURCE_DIR
set -u
cd "$(realpath "$1")"
command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "SKIP: not a git checkout"; exit 77; }
fail=0
kept=$(git ls-files -- '*.png' '*.wav' '*.trace' | grep -v /)
[ -z "$kept" ] || { echo "FAIL: kept at the top of the tree:" $kept; fail=1; }
for p in build/x build-asan/x build-web/x build-anything/x web/node_modules/x; do
  git check-ignore -q --no-index "$p" || { echo "FAIL: $p is not ignored"; fail=1; }
done
[ $fail = 0 ] && echo "surface: nothing but sources in the tree"
exit $fail
