# Sourced by the shell tests of the real window. Skips the test (status 77) without Xvfb's
# tools, makes the scratch folder $tmp (removed at the end) and defines session_start, which
# writes the start of a session script for xvfb-run: the tutor at scale 1 with the dummy
# audio driver, its trace (on standard error, unbuffered) in $tmp/trace, its output in
# $tmp/out and the options given; then its window found ($wid) and focused, and "traced ERE
# [COUNT]" to wait for trace lines; session_end and session_run close and run it.
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null ||
   ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
  echo "SKIP: xvfb-run, xdotool and python3-xlib are needed"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

session_start() {  # TUTOR [OPTION...]
  local tutor=$1
  shift
  cat <<EOS
set -u
cd "$tmp"
ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy "$tutor" --scale 1 --seed 1 --trace - $* \\
  >"$tmp/out" 2>"$tmp/trace" &
pid=\$!
# Waits until the trace has COUNT (1) lines matching the extended regular expression; 30 s
# without them ends the session.
traced() {
  local n=\${2:-1} since=\$SECONDS
  until [ "\$(grep -cE -- "\$1" "$tmp/trace")" -ge "\$n" ]; do
    if [ \$((SECONDS - since)) -ge 30 ] || ! kill -0 \$pid 2>/dev/null; then
      echo "no '\$1' (\$n) in the trace"; kill \$pid 2>/dev/null; exit 1
    fi
    sleep 0.05
  done
}
wid=\$(xdotool search --sync --onlyvisible --name 'Arithmetic' | head -n 1)
[ -n "\$wid" ] || { echo "no window appeared"; kill \$pid; exit 1; }
xdotool windowfocus --sync "\$wid" 2>/dev/null || true
EOS
}

# The end of a session script: the window closed as a window manager closes it, and the
# program's exit status in $tmp/status (the session fails when the program does not end).
session_end() {
  cat <<EOS
/usr/bin/python3 "$here/close_window.py" "\$wid"
for i in \$(seq 300); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
if kill -0 \$pid 2>/dev/null; then echo "the program did not end when its window was closed"; kill \$pid; exit 1; fi
wait \$pid
echo "status \$?" >"$tmp/status"
EOS
}

# Runs $tmp/session.sh under Xvfb; when it fails, shows the program's output and fails.
session_run() {
  timeout 60 xvfb-run ${TUTOR_TEST_DISPLAY_BASE:+-n "$TUTOR_TEST_DISPLAY_BASE"} -a -s "-screen 0 1024x768x24" bash "$tmp/session.sh" ||
    { cat "$tmp/out" 2>/dev/null; exit 1; }
}
