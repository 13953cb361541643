#!/usr/bin/env bash
# Two whole-process figures for the main menu:
#  1. the CPU the real window uses while it idles at the main menu for 10 s under Xvfb
#     (target: under 1% of one core);
#  2. how many times faster than real time a scripted headless run of the menu loop goes
#     (target: over 1000).
#   bench/idle_and_speed.sh [TUTOR]   (default build/tutor)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
tutor=$(realpath "${1:-$top/build/tutor}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
hz=$(getconf CLK_TCK)

cat >"$tmp/idle.sh" <<EOS
SDL_AUDIODRIVER=dummy "$tutor" --scale 2 \${TUTOR_ARGS:-} >/dev/null 2>&1 &
pid=\$!
xdotool search --sync --onlyvisible --name Arithmetic >/dev/null
sleep 2                     # past the start-up calibration
for k in \${TUTOR_TITLE_KEYS-Return 2}; do xdotool search --name Arithmetic key \$k; sleep 0.5; done
t0=\$(awk '{print \$14+\$15}' /proc/\$pid/stat)
sleep 10
t1=\$(awk '{print \$14+\$15}' /proc/\$pid/stat)
kill \$pid
echo \$((t1 - t0))
EOS
ticks=$(xvfb-run -a -s "-screen 0 1400x1000x24" bash "$tmp/idle.sh")
awk -v t="$ticks" -v hz="$hz" 'BEGIN { printf "idle at the main menu (real window, 10 s): %.2f%% of one core\n", 100 * t / hz / 10 }'

# 200 menu keys, one every 5 s of program time: 1000 s of virtual time.
script=""
for i in $(seq 200); do script+="wait:5000 5 "; done
script+="Esc"
start=$(date +%s.%N)
"$tutor" --headless ${TUTOR_ARGS:-} --keys "${TUTOR_TITLE_SCRIPT-Enter 2} $script" --trace "$tmp/trace" >/dev/null 2>&1 || true
end=$(date +%s.%N)
virtual_ms=$(tail -n 1 "$tmp/trace" | cut -d' ' -f1)
awk -v v="$virtual_ms" -v s="$start" -v e="$end" 'BEGIN {
  printf "headless menu loop: %.1f s of program time in %.3f s: %.0f times real time\n", v / 1000, e - s, v / 1000 / (e - s) }'
