#!/usr/bin/env bash
# Builds the benchmarks, prints every figure beside its target and writes them, with the
# date, the machine and the commit, into the second half of docs/performance.md. Needs Xvfb
# and xdotool for the real-window figures (scripts/deps.sh test installs them), and
# pulseaudio for the window's figures through a sound server.
#   bench/run_all.sh [--page] [--before REV]
# --page: the web page's figures too, after web/build.sh. --before REV: the window's costs
# of the build of commit REV too, in the same sitting (built in build-before/).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
page=0 before=
while [ $# -gt 0 ]; do
  case $1 in
    --page) page=1 ;;
    --before) before=$2; shift ;;
    *) echo "usage: bench/run_all.sh [--page] [--before REV]" >&2; exit 2 ;;
  esac
  shift
done
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target tutor bench >/dev/null
tutors=("$top/build/tutor")
if [ -n "$before" ]; then
  rm -rf "$top/build-before"
  mkdir -p "$top/build-before/src"
  git -C "$top" archive "$before" | tar -x -C "$top/build-before/src"
  cmake -S "$top/build-before/src" -B "$top/build-before/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$top/build-before/build" --target tutor >/dev/null
  tutors=("$top/build-before/build/tutor" "${tutors[@]}")
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT

{
  echo "== real window under Xvfb: CPU, wake-ups, memory and threads per screen"
  [ -n "$before" ] && echo "   ([1] is commit $before, [2] this build)"
  "$top/bench/window_cost.py" "${tutors[@]}"
  echo "== real window under Xvfb"
  "$top/bench/idle_and_speed.sh" "$top/build/tutor"
  "$top/bench/loops_cpu.sh" "$top/build/tutor"
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1400x1000x24" "$top/build/bench/timing_bench"
  echo "== sound"
  "$top/build/bench/bench_audio"
  echo "== headless"
  "$top/bench/course_speed.sh" "$top/build/tutor"
  if [ $page = 1 ]; then
    echo "== the web page"
    node "$top/web/measure.js"
  fi
} 2>&1 | tee "$out"

# The page keeps its first half as it is; the run replaces the second.
doc=$top/docs/performance.md
marker='<!-- bench/run_all.sh writes everything below this line. -->'
commit=$(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$top" diff --quiet HEAD -- src 2>/dev/null || commit="$commit, with changes to src/"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
os=$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME" || uname -s)
{
  awk -v m="$marker" '{ print } $0 == m { exit }' "$doc"
  echo
  echo "## The last run"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit; $os, $(nproc) cores ($cpu),"
  echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end. The page's figures are"
  [ $page = 1 ] && echo "included." || echo "not included (\`bench/run_all.sh --page\`)."
  echo
  sed 's/^/    /' "$out"
} >"$doc.new"
mv "$doc.new" "$doc"
echo "The figures are in docs/performance.md"
