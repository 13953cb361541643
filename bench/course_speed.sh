#!/usr/bin/env bash
# How much faster than real time the headless host runs the whole course: one run through
# every chapter (bench/course.keys), timed without the trace's cost.
# Target: at least 1000 times real time.
#   bench/course_speed.sh [TUTOR]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
tutor=$(realpath "${1:-$top/build/tutor}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() { "$tutor" --headless --seed 1 --data "$top/assets" --keys-file "$top/bench/course.keys" "$@"; }
run --trace "$tmp/trace" >/dev/null 2>&1 || true
program_ms=$(tail -n 1 "$tmp/trace" | cut -d' ' -f1)
best=""
for i in 1 2 3; do
  start=$(date +%s%N)
  run >/dev/null 2>&1 || true
  end=$(date +%s%N)
  t=$((end - start))
  if [ -z "$best" ] || [ $t -lt $best ]; then best=$t; fi
done
awk -v p="$program_ms" -v w="$best" 'BEGIN {
  printf "headless course (%.1f min of program time, every chapter) in %.3f s: %.0f times real time (target: 1000)\n",
         p / 60000, w / 1e9, (p / 1000) / (w / 1e9) }'
