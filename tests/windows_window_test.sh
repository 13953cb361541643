#!/usr/bin/env bash
# The Windows program's real window under Wine and Xvfb:
#   windows_window_test.sh TUTOR WIN_DIR
# TUTOR is the Linux program (its headless screenshots are the frames the window must
# show), WIN_DIR the Windows build folder (build-win/). Keys typed with xdotool into the
# focused window reach the menu, the calculator, the line editor, the explorer, the quick
# game and the long division, and each grab of the window equals the program's frame
# (window_frames.py at scale 2, and at the size it takes by itself on a 1366 x 768 screen
# under a window manager, inside the screen with its frame); the title's melody through Wine's audio into a PulseAudio
# null sink equals the program's --wav (windows_sound.py); started without a console, a bad
# command line's error shows in a message box. A fresh Wine prefix in
# WIN_DIR/wine-window. Exit status 77 when Wine, the Windows build, Xvfb or xdotool is
# missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tutor=$(realpath "$1") win=$(realpath -m "$2")
exe="$win/tutor.exe"
command -v wine >/dev/null || { echo "SKIP: no wine"; exit 77; }
[ -f "$exe" ] || { echo "SKIP: no $exe (scripts/build-windows.sh)"; exit 77; }
for t in Xvfb xdotool xwd; do command -v $t >/dev/null || { echo "SKIP: no $t"; exit 77; }; done
work="$win/wine-window"
. "$(dirname "$0")/wine_prefix.sh"
fresh_wine_prefix "$work"
fail=0
# One window at a time: the programs of one Wine prefix share its desktop.
python3 "$here/window_frames.py" "$exe" "$here/../assets" --prefix wine --focus \
  --headless "$tutor" --only scale2-int || fail=1
python3 "$here/window_frames.py" "$exe" "$here/../assets" --prefix wine --focus \
  --headless "$tutor" --only fit-1366x768 || fail=1
python3 "$here/windows_sound.py" "$exe" "$here/../assets" "$work/sound"
rc=$?
[ $rc = 0 ] || [ $rc = 77 ] || fail=1

# Started as Explorer starts it (no console, no standard handles): the error line of a bad
# command line is shown in a message box, and the program ends with its status when the
# box is closed.
if command -v x86_64-w64-mingw32-gcc >/dev/null && command -v xvfb-run >/dev/null; then
  x86_64-w64-mingw32-gcc -municode -mwindows -O2 -o "$work/launch.exe" "$here/windows_launch.c"
  mkdir -p "$work/מחסור"
  xvfb-run ${TUTOR_TEST_DISPLAY_BASE:+-n "$TUTOR_TEST_DISPLAY_BASE"} -a -s "-screen 0 800x600x24" bash -c '
    wine "$1/launch.exe" "$2" --data "$1/מחסור/none" >/dev/null 2>&1 &
    launcher=$!
    for i in $(seq 100); do
      box=$(xdotool search --onlyvisible --name "^Calcivo 2$" 2>/dev/null | head -n 1)
      [ -n "$box" ] && break
      kill -0 $launcher 2>/dev/null || break
      sleep 0.2
    done
    [ -n "$box" ] || { echo "FAIL: no message box for a bad --data without a console"; exit 1; }
    xwininfo -id "$box" | grep -q "Map State: IsViewable" || { echo "FAIL: the box is not shown"; exit 1; }
    xdotool windowfocus --sync "$box" key Return
    wait $launcher
    rc=$?
    [ $rc = 2 ] || { echo "FAIL: the program ended with $rc after its message box, not 2"; exit 1; }
    echo "windows: a bad command line without a console shows its error in a message box"
  ' _ "$work" "$exe" || fail=1
fi
wineserver -k 2>/dev/null
exit $fail
