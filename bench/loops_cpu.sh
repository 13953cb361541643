#!/usr/bin/env bash
# The CPU the real window uses (whole process, under Xvfb) while the program waits in its
# busy loops: the line editor's blinking cursor, the calculator's attention flashing, the
# long-division marker's flicker and the quick game's ticks; and at the main menu.
# Target: under 3% of one core in the loops, under 1% at the main menu.
#   bench/loops_cpu.sh [TUTOR]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
tutor=$(realpath "${1:-$top/build/tutor}")
hz=$(getconf CLK_TCK)
title=${TUTOR_TITLE_SCRIPT-Enter 2}

measure() {  # measure LABEL "KEY SCRIPT"
  local label=$1 script=$2
  local out
  out=$(xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
    SDL_AUDIODRIVER=dummy "$0" --seed 1 --keys "$1" >/dev/null 2>&1 &
    pid=$!
    sleep 6                       # start-up and the keys on the way
    t0=$(awk "{print \$14+\$15}" /proc/$pid/stat)
    sleep 5
    t1=$(awk "{print \$14+\$15}" /proc/$pid/stat)
    kill $pid 2>/dev/null
    echo $((t1 - t0))' "$tutor" "$script")
  awk -v t="$out" -v hz="$hz" -v l="$label" 'BEGIN { printf "%-34s %5.2f%% of one core\n", l, 100 * t / hz / 5 }'
}

measure "main menu" "$title wait:60000 Esc"
measure "line editor (blinking cursor)" "$title 2 wait:100 2 wait:60000 Esc"
measure "calculator (attention flashing)" "$title 1 wait:100 Enter wait:100 Enter wait:60000 Esc"
measure "long division (marker flicker)" "$title 8 wait:100 1 wait:100 2 wait:60000 Esc"
measure "quick game (ticks)" "$title 9 wait:100 1 wait:100 Enter wait:100 1 wait:100 1 wait:100 Enter wait:60000 Esc"
