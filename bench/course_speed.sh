#!/usr/bin/env bash
# How much faster than real time the headless host runs the whole course: every chapter's
# scripted scenarios (tests/scenarios), end to end, without the trace's cost.
# Target: at least 1000 times real time.
#   bench/course_speed.sh [TUTOR]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
tutor=$(realpath "${1:-$top/build/tutor}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
program_ms=0
wall=0
for script in "$top"/tests/scenarios/*.keys; do
  base=${script%.keys}
  args=()
  [ -f "$base.args" ] && read -r -a args <"$base.args"
  # One run with the trace for the program time it covers, one without for the speed.
  "$tutor" --headless --seed 1 --data "$top/assets" --keys-file "$script" "${args[@]}" \
    --trace "$tmp/trace" >/dev/null 2>&1 || true
  ms=$(tail -n 1 "$tmp/trace" | cut -d' ' -f1)
  filtered=()
  for a in "${args[@]}"; do [ "$a" = --trace-draw ] || filtered+=("$a"); done
  start=$(date +%s%N)
  "$tutor" --headless --seed 1 --data "$top/assets" --keys-file "$script" "${filtered[@]}" \
    >/dev/null 2>&1 || true
  end=$(date +%s%N)
  program_ms=$((program_ms + ms))
  wall=$((wall + end - start))
done
awk -v p="$program_ms" -v w="$wall" 'BEGIN {
  printf "headless course (%.1f min of program time) in %.2f s: %.0f times real time (target: 1000)\n",
         p / 60000, w / 1e9, (p / 1000) / (w / 1e9) }'
