#!/usr/bin/env bash
# Builds the tutor and runs every test: first builds the Windows program (build-win/, which
# the normal build's "windows" test runs under Wine), then the native tests once in the
# normal build and once with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# browser tests of the web build (web/test.sh). Installs missing Debian packages (and the
# npm packages of web/) first.
#
#   scripts/test.sh [--arm64] [--stress | --stress=web]
#
# --arm64 also cross-builds the arm64 program (scripts/build-arm64.sh, build-arm64/), which
# the normal build's "arm64" test then runs under qemu (about a minute beside the others);
# without it that test is left out. On a machine that is not x86-64 (a Raspberry Pi) the
# Windows program and the arm64 cross-build are left out, with a line: Wine runs the
# x86-64 Windows program only on x86-64, and the native build is the arm64 one there.
#
# --stress runs the tests (not the builds) as on a small, busy machine: on two cores only
# (TUTOR_STRESS_CPUS, 0,1 unless set) with a busy loop beside them on the same cores.
# --stress=web does so for the browser tests alone. The loop ends with this script, however
# it ends: it is killed on exit, and stops by itself once this script's process is gone.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
arm64=0
stress=""
for arg in "$@"; do
  case $arg in
    --arm64) arm64=1 ;;
    --stress) stress=all ;;
    --stress=web) stress=web ;;
    *) echo "usage: scripts/test.sh [--arm64] [--stress | --stress=web]" >&2; exit 2 ;;
  esac
done
"$top/scripts/deps.sh" test
jobs=$(nproc)

under=()    # the command prefix of a stressed stage
busy=""
stressed() {  # starts the busy loop (once) and sets $under and $jobs for the stage
  local cpus=${TUTOR_STRESS_CPUS:-0,1}
  if [ -z "$busy" ]; then
    taskset -c "$cpus" sh -c 'while kill -0 "$1" 2>/dev/null; do :; done' busy-loop $$ &
    busy=$!
    trap 'kill "$busy" 2>/dev/null || true' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    echo "== stress: the tests on CPUs $cpus beside a busy loop (pid $busy)"
  fi
  under=(taskset -c "$cpus")
  jobs=$(taskset -c "$cpus" nproc)
}
machine=$(uname -m)
if [ "$machine" = x86_64 ]; then
  echo "== build-win (${SECONDS} s)"
  "$top/scripts/build-windows.sh"
else
  echo "== build-win left out: Wine runs the x86-64 Windows program on x86-64 only (this is $machine)"
fi
skip=(-E '^arm64$')
if [ $arm64 = 1 ] && [ "$machine" = x86_64 ]; then
  echo "== build-arm64 (${SECONDS} s)"
  "$top/scripts/build-arm64.sh"
  skip=()
elif [ $arm64 = 1 ]; then
  echo "== build-arm64 left out: this machine ($machine) builds and tests its own program natively"
fi
for variant in build build-asan; do
  extra=(-DTUTOR_WERROR=ON)
  [ $variant = build-asan ] && extra+=(-DTUTOR_SANITIZE=ON)
  echo "== $variant (${SECONDS} s)"
  cmake -S "$top" -B "$top/$variant" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
  cmake --build "$top/$variant" -j "$(nproc)"
  [ "$stress" = all ] && stressed
  (cd "$top/$variant" && ${under[@]+"${under[@]}"} ctest --output-on-failure -j "$jobs" ${skip[@]+"${skip[@]}"})
done
echo "== web (${SECONDS} s)"
[ -n "$stress" ] && stressed
TUTOR_TEST_UNDER="${under[*]}" "$top/web/test.sh"
echo "== done (${SECONDS} s)"
