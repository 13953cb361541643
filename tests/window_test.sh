#!/usr/bin/env bash
# The real window under Xvfb: the SDL host starts, takes keys typed into its window, and
# ends with status 0 (writing its screenshot) when the window is closed. Leak checking is
# off for this run: the X and SDL libraries keep some memory until the process ends.
#   window_test.sh TUTOR [SKIP_CODE]
set -u
tutor=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
. "$here/window_session.sh"

{
  session_start "$tutor" --screenshot "$tmp/shot.png" --captures "$tmp/captures"
  cat <<EOS
xdotool getwindowname "\$wid" >"$tmp/title"
traced " fm on "  # the title, its melody begun
for k in \${TUTOR_TITLE_KEYS:-} 5 6 x hebrew_aleph KP_Add KP_Left; do xdotool key --window "\$wid" "\$k"; sleep 0.3; done
sleep 0.5
# The window and sound controls, each once; none of them reaches the program.
key() { xdotool key --window "\$wid" "\$1"; sleep 0.4; }
key ctrl+F5
key ctrl+F6; sleep 0.5; key ctrl+F6
key ctrl+F8; key ctrl+F8
key alt+Pause
traced ' host pause on\$'
key 7
key alt+Pause
traced ' host pause off\$'
key alt+Return; key alt+Return
sleep 0.5
EOS
  session_end
} >"$tmp/session.sh"
session_run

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
# Nothing between the pause and its end: the key typed inside it is dropped, not kept.
awk '/ host pause on$/ { paused = 1; next } / host pause off$/ { exit bad } paused { bad = 1 }
     END { exit bad }' "$tmp/trace" || { echo "FAIL: the program went on while paused"; fail=1; }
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
