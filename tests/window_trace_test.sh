#!/usr/bin/env bash
# The real window's trace, written by the program and by the audio callback together (the
# FM melody of the title, a spoken word to its end, a pause with the sound controls used
# inside it): its times never go back. Keys typed ahead at a chapter's last prompt do not
# reach the main menu: an answer and three quick Esc keys stop the spoken word, leave the
# chapter and are dropped there, and the program is still running at the menu.
#   window_trace_test.sh TUTOR
set -u
tutor=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
. "$here/window_session.sh"

{
  session_start "$tutor"
  cat <<EOS
key() { xdotool key --window "\$wid" "\$1"; sleep "\$2"; }
traced " fm on "         # the title with its melody
key Return 0.5           # the title prompt
key 1 0.8                # spoken feedback: yes
key 3 0.8                # comparing expressions
key greater 3            # an answer: praise or error, and its word spoken to the end
key alt+Pause 0.3        # a pause, the sound switched off and on inside it
key ctrl+F8 0.3; key ctrl+F8 0.6
key alt+Pause 0.5
key Return 0.8           # the next exercise
# An answer, then Esc three times at once: the first stops the word, the second answers
# the prompt and leaves the chapter, the third is typed ahead.
xdotool key --window "\$wid" --delay 15 greater Escape Escape Escape
sleep 3
EOS
  session_end
} >"$tmp/session.sh"
session_run

fail=0
t=$tmp/trace
[ "$(cat "$tmp/status" 2>/dev/null)" = "status 0" ] ||
  { echo "FAIL: the program ended before its window was closed: $(cat "$tmp/status" 2>/dev/null)"; fail=1; }
awk '/^[0-9]+ / { if ($1 + 0 < last) { print "FAIL: line " NR " goes back: " $0 " (after " last ")"; bad = 1 }
                  last = $1 + 0 }
     END { exit bad }' "$t" || fail=1
for ev in ' fm on ' ' voice start ' ' voice end$' ' voice stop$' ' host pause on$' ' host mute on$' \
          ' host mute off$' ' host pause off$'; do
  grep -q "$ev" "$t" || { echo "FAIL: no '$ev' in the trace"; fail=1; }
done
# The sound controls inside the pause stand at the pause's moment.
on=$(awk '/ host pause on$/ { print $1; exit }' "$t") off=$(awk '/ host pause off$/ { print $1; exit }' "$t")
[ -n "$on" ] && [ "$on" = "$off" ] ||
  { echo "FAIL: the clock moved while paused ($on, $off)"; fail=1; }
# Two of the three Esc keys were read; after the chapter the menu was drawn and took no key.
[ "$(grep -c ' key 27$' "$t")" = 2 ] || { echo "FAIL: $(grep -c ' key 27$' "$t") Esc keys read"; fail=1; }
awk '/ text 10 459 14 8x8 2 / { menu = 1; keys = 0 } / key / { keys++ }
     END { exit !(menu && keys == 0) }' "$t" ||
  { echo "FAIL: the program is not waiting at the main menu"; fail=1; }
tail -n 1 "$t" | grep -q ' exit 0$' || { echo "FAIL: the trace does not end with exit 0"; fail=1; }
if [ $fail = 0 ]; then
  echo "window trace: all checks passed"
else
  cat "$tmp/out"; tail -n 30 "$t"
fi
[ -n "${KEEP_TRACE:-}" ] && cp "$t" "$KEEP_TRACE"
exit $fail
