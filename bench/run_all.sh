#!/usr/bin/env bash
# Builds the benchmarks and prints every figure beside its target. Needs Xvfb and xdotool
# for the real-window figures (scripts/deps.sh test installs them), and pulseaudio for the
# window's figures through a sound server.
#   bench/run_all.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target tutor bench >/dev/null
echo "== real window under Xvfb: CPU, memory and threads per screen"
"$top/bench/window_cost.py" "$top/build/tutor"
echo "== real window under Xvfb"
"$top/bench/idle_and_speed.sh" "$top/build/tutor"
"$top/bench/loops_cpu.sh" "$top/build/tutor"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1400x1000x24" "$top/build/bench/timing_bench"
echo "== sound"
"$top/build/bench/bench_audio"
echo "== headless"
"$top/bench/course_speed.sh" "$top/build/tutor"
