#!/usr/bin/env bash
# The arm64 program (scripts/build-arm64.sh) under qemu-aarch64-static, against this build:
#   arm64_test.sh TUTOR SOURCE_DIR ARM_DIR
# TUTOR is this machine's program, ARM_DIR the arm64 build folder (build-arm64/; or
# build-armhf/, the 32-bit program, under qemu-arm-static), whose sysroot/ holds the
# libraries qemu runs its programs with. Checks:
#   - the program is one for ARM; its package tutor_VERSION_ARCH.deb is for that
#     architecture, depends on its libraries, has no error by lintian (where installed),
#     holds the files this build installs, and its program, unpacked, finds its data by
#     itself and reaches the main menu;
#   - every scenario gives its expected trace byte for byte, and its screenshots, final
#     frame and --wav recording equal this program's of the same run;
#   - the unit tests; the readers' fuzz corpora replayed; the FM emulator's differential
#     test (opl_diff), on the same programs of register writes as this machine's;
#   - the real window under Xvfb (window_frames.py, every session): each grab equals the
#     program's frame, and the frame equals this program's headless screenshot.
# The checks run side by side, each one's time printed. Exit status 77 when qemu or the
# ARM build is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tutor=$(realpath "$1") src=$(realpath "$2") arm=$(realpath -m "$3")
[ -x "$arm/tutor" ] && [ -d "$arm/sysroot" ] && [ -f "$arm/arch.txt" ] ||
  { echo "SKIP: no $arm/tutor (scripts/build-arm64.sh)"; exit 77; }
arch=$(cat "$arm/arch.txt")
case $arch in
  arm64) emulator=qemu-aarch64-static elf='ARM aarch64' ;;
  armhf) emulator=qemu-arm-static elf='32-bit LSB .* ARM, EABI5' ;;
esac
command -v $emulator >/dev/null || { echo "SKIP: no $emulator (scripts/deps.sh $arch)"; exit 77; }
qemu=($emulator -L "$arm/sysroot")
work="$arm/qemu-test"
rm -rf "$work" && mkdir -p "$work"
. "$here/scenario_pair.sh"
export tutor src arm work emulator
export -f scenario_run

package() {
  file -b "$arm/tutor" | grep -Eq "$elf" || echo "FAIL: $arm/tutor is not an $arch program"
  local deb
  deb=$(ls "$arm"/tutor_*_$arch.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { echo "FAIL: no tutor_VERSION_$arch.deb in $arm"; return; }
  local info
  info=$(dpkg-deb -I "$deb")
  grep -q "^ Architecture: $arch\$" <<<"$info" || echo "FAIL: the package is not for $arch"
  grep -q '^ Depends:.*libsdl2-2\.0-0.*' <<<"$info" || echo "FAIL: the package has no library dependencies"
  if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
      { echo "FAIL: lintian finds errors in the package:"; grep '^E:' "$work/lintian.log"; }
    grep '^W:' "$work/lintian.log"
  fi
  dpkg-deb -x "$deb" "$work/deb"
  cmake --install "$(dirname "$tutor")" --prefix "$work/here/usr" >/dev/null
  diff <(cd "$work/here" && find . | sort) <(cd "$work/deb" && find . | sort) >"$work/files.diff" ||
    { echo "FAIL: the package's files are not this build's:"; head -n 10 "$work/files.diff"; }
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && "${qemu[@]}" "$work/deb/usr/games/tutor" --headless \
     --keys "Enter 2 Esc Esc" --trace "$work/deb.trace" >/dev/null 2>&1) ||
    echo "FAIL: the packaged program ended with status $?"
  grep -q ' text 10 100 15 8x8 2 "<1> ' "$work/deb.trace" || echo "FAIL: the packaged program shows no main menu"
  grep -q ' open "pc[0-9]*.dat" ok' "$work/deb.trace" || echo "FAIL: the packaged program finds no pictures"
}

scenarios() {  # every scenario's trace, then its pictures and sound against this program's
  local names failed
  names=$(cd "$src/tests/scenarios" && ls *.keys | sed 's/\.keys$//')
  mkdir -p "$work/scenarios"
  failed=$(printf '%s\n' $names | xargs -P "${JOBS:-8}" -I{} bash -c \
    'TUTOR_WRAPPER="$emulator -L $arm/sysroot" SCENARIO_OUT="$work/scenarios/{}" \
       "$src/tests/run_scenario.sh" "$arm/tutor" "$src/tests/scenarios/{}.keys" "$src/assets" \
       >"$work/scenarios/{}.log" 2>&1 || echo {}')
  for n in $failed; do
    echo "FAIL: scenario $n under qemu:"
    head -n 20 "$work/scenarios/$n.log"
  done
  failed=$(printf '%s\n' $names | xargs -P "${JOBS:-8}" -I{} bash -c '
    scenario_run "$src" "$work/pairs/{}/here" {} "$tutor"
    scenario_run "$src" "$work/pairs/{}/arm" {} $emulator -L "$arm/sysroot" "$arm/tutor"
    diff -r "$work/pairs/{}/here" "$work/pairs/{}/arm" >/dev/null || echo {}')
  for n in $failed; do
    echo "FAIL: scenario $n: $arch's pictures, sound or output differ from this program's:"
    diff -rq "$work/pairs/$n/here" "$work/pairs/$n/arm" | head -n 5
  done
  echo "$(printf '%s\n' $names | wc -l) scenarios, $(cd "$work/pairs" && find . -path './*/arm/*.png' | wc -l)" \
    "screenshots and $(cd "$work/pairs" && find . -path './*/arm/*.wav' | wc -l) recordings compared"
}

unit() {
  "${qemu[@]}" "$arm/tests/tutor_tests" --gtest_brief=1 >"$work/unit.log" 2>&1 ||
    { echo "FAIL: the unit tests:"; grep -E '^\[  FAILED|Failure' "$work/unit.log" | head -n 20; }
  grep -E '^\[  PASSED' "$work/unit.log"
  for reader in picture voice melody opl; do
    "${qemu[@]}" "$arm/tests/fuzz/replay_$reader" "$src/tests/fuzz/corpus/$reader" \
      >"$work/replay_$reader.log" 2>&1 ||
      { echo "FAIL: the $reader corpus:"; tail -n 5 "$work/replay_$reader.log"; }
  done
}

fm() {
  # The same seed writes the same programs here and there: the test covers the same cases.
  mkdir -p "$work/opl/here" "$work/opl/arm"
  "$(dirname "$tutor")/tests/fuzz/opl_diff" --corpus "$work/opl/here" 20
  "${qemu[@]}" "$arm/tests/fuzz/opl_diff" --corpus "$work/opl/arm" 20
  diff -rq "$work/opl/here" "$work/opl/arm" >/dev/null ||
    echo "FAIL: opl_diff writes other programs on $arch than here"
  "${qemu[@]}" "$arm/tests/fuzz/opl_diff" --samples 10000000 ||
    echo "FAIL: opl_diff: the fast path differs from the original routine on $arch"
}

window() {
  python3 "$here/window_frames.py" "$arm/tutor" "$src/assets" --prefix "${qemu[*]}" \
    --headless "$tutor"
  local rc=$?
  [ $rc = 0 ] || [ $rc = 77 ] || echo "FAIL: the window under qemu"
}

checks=(package scenarios unit fm window)
for c in "${checks[@]}"; do
  (start=$SECONDS; $c >"$work/$c.out" 2>&1; echo "($((SECONDS - start)) s)" >>"$work/$c.out") &
done
wait
fail=0
for c in "${checks[@]}"; do
  echo "== $c $(tail -n 1 "$work/$c.out")"
  sed '$d' "$work/$c.out"
  grep -q '^FAIL' "$work/$c.out" && fail=1
done
[ $fail = 0 ] && echo "$arch: all checks passed"
exit $fail
