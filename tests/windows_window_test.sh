#!/usr/bin/env bash
# The Windows program's real window under Wine and Xvfb:
#   windows_window_test.sh TUTOR WIN_DIR
# TUTOR is the Linux program (its headless screenshots are the frames the window must
# show), WIN_DIR the Windows build folder (build-win/). Keys typed with xdotool into the
# focused window reach the menu, the calculator, the line editor, the explorer, the quick
# game and the long division, and each grab of the window equals the program's frame
# (window_frames.py at scale 2); the title's melody through Wine's audio into a PulseAudio
# null sink equals the program's --wav (windows_sound.py). A fresh Wine prefix in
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
rm -rf "$work" && mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
wineboot -i >/dev/null 2>&1
wineserver -w
fail=0
# One window at a time: the programs of one Wine prefix share its desktop.
python3 "$here/window_frames.py" "$exe" "$here/../assets" --prefix wine --focus \
  --headless "$tutor" --only scale2-int || fail=1
python3 "$here/windows_sound.py" "$exe" "$here/../assets" "$work/sound"
rc=$?
[ $rc = 0 ] || [ $rc = 77 ] || fail=1
wineserver -k 2>/dev/null
exit $fail
