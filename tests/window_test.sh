#!/usr/bin/env bash
# The real window under Xvfb: the SDL host starts, takes keys typed into its window, and
# ends with status 0 (writing its screenshot) when the window is closed. Leak checking is
# off for this run: the X and SDL libraries keep some memory until the process ends.
#   window_test.sh TUTOR [SKIP_CODE]
set -u
tutor=$(realpath "$1")
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null ||
   ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
  echo "SKIP: xvfb-run, xdotool and python3-xlib are needed"
  exit 77
fi
here=$(dirname "$(realpath "$0")")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/session.sh" <<EOS
set -u
cd "$tmp"
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$tutor" --scale 1 --seed 1 --trace "$tmp/trace" --screenshot "$tmp/shot.png" \
  --captures "$tmp/captures" \
  >"$tmp/out" 2>&1 &
pid=\$!
wid=\$(xdotool search --sync --onlyvisible --name 'Arithmetic' | head -n 1)
[ -n "\$wid" ] || { echo "no window appeared"; kill \$pid; exit 1; }
xdotool getwindowname "\$wid" >"$tmp/title"
sleep 1.5
xdotool windowfocus --sync "\$wid" 2>/dev/null || true
for k in \${TUTOR_TITLE_KEYS:-} 5 6 x hebrew_aleph KP_Add KP_Left; do xdotool key --window "\$wid" "\$k"; sleep 0.3; done
sleep 0.5
# The window and sound controls, each once; none of them reaches the program.
key() { xdotool key --window "\$wid" "\$1"; sleep 0.4; }
key ctrl+F5
key ctrl+F6; sleep 0.5; key ctrl+F6
key ctrl+F8; key ctrl+F8
key alt+Pause
t0=\$(grep -c . "$tmp/trace")
key 7; sleep 0.5
t1=\$(grep -c . "$tmp/trace")
key alt+Pause
echo "\$t0 \$t1" >"$tmp/paused-trace-lines"
key alt+Return; key alt+Return
sleep 0.5
/usr/bin/python3 "$here/close_window.py" "\$wid"
for i in \$(seq 50); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
if kill -0 \$pid 2>/dev/null; then echo "the program did not end when its window was closed"; kill \$pid; exit 1; fi
wait \$pid
echo "status \$?" >"$tmp/status"
EOS
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash "$tmp/session.sh" || { cat "$tmp/out" 2>/dev/null; exit 1; }

fail=0
grep -q 'Arithmetic' "$tmp/title" || { echo "FAIL: window title: $(cat "$tmp/title")"; fail=1; }
[ "$(cat "$tmp/status" 2>/dev/null)" = "status 0" ] || { echo "FAIL: exit $(cat "$tmp/status" 2>/dev/null)"; fail=1; }
# Digits and letters, a Hebrew letter as its code page 862 code, the keypad's "+" and, with
# Num Lock off, its 4 as the Left arrow (0, then 75).
for code in 53 54 120 128 43 75; do
  grep -q " key $code\$" "$tmp/trace" || { echo "FAIL: key $code did not reach the program"; fail=1; }
done
[ -s "$tmp/shot.png" ] || { echo "FAIL: no screenshot written"; fail=1; }
[ -s "$tmp/captures/tutor-0001.png" ] || { echo "FAIL: Ctrl+F5 wrote no screenshot"; fail=1; }
[ "$(stat -c %s "$tmp/captures/tutor-0001.wav" 2>/dev/null || echo 0)" -gt 44 ] ||
  { echo "FAIL: Ctrl+F6 recorded nothing"; fail=1; }
for ev in "host mute on" "host mute off" "host record \"$tmp/captures/tutor-0001.wav\"" \
          "host record stop" "host pause on" "host pause off" "host fullscreen on" "host fullscreen off"; do
  grep -qF " $ev" "$tmp/trace" || { echo "FAIL: no '$ev' in the trace"; fail=1; }
done
read -r before after <"$tmp/paused-trace-lines"
[ "$before" = "$after" ] || { echo "FAIL: the program went on while paused"; fail=1; }
! grep -q ' key 55$' "$tmp/trace" || { echo "FAIL: a key typed while paused reached the program"; fail=1; }
[ "$(grep -c ' key 0$' "$tmp/trace")" = 1 ] ||
  { echo "FAIL: a control key reached the program"; fail=1; }
tail -n 1 "$tmp/trace" | grep -q ' exit 0$' || { echo "FAIL: the trace does not end with exit 0"; fail=1; }
if [ $fail = 0 ]; then
  [ -n "${KEEP_SHOT:-}" ] && cp "$tmp/shot.png" "$KEEP_SHOT"
  echo "real window: all checks passed"
else
  cat "$tmp/out"; tail -n 20 "$tmp/trace"
fi
exit $fail
