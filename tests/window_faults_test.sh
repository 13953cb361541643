#!/usr/bin/env bash
# The window's captures and held keys, from outside. A --wav recording and a Ctrl+F6
# recording at once, each whole in its own file. A captures folder on a full filesystem (a
# small tmpfs, when one can be mounted): every capture that fails is said in one line (no
# line of libpng's) and leaves no file, what is left is whole, the run's own --wav is whole
# and the status is 0; a headless --wav that fills it has a header counting what it holds.
# Three windows sharing a captures folder, Ctrl+F5 into all three at once: every name is
# taken once. Esc held down to leave a chapter does not end the program by its auto-repeat.
# Without a usable HOME the captures go to the temporary folder, with one line.
#   window_faults_test.sh TUTOR
set -u
tutor=$(realpath "$1")
if [ -z "${WINDOW_FAULTS_DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIP: xvfb-run and xdotool are needed"
    exit 77
  fi
  exec timeout 240 xvfb-run -a -s "-screen 0 1600x1200x24" env WINDOW_FAULTS_DISPLAY=1 bash "$0" "$@"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy
cd "$tmp"
fail=0
bad() {
  echo "FAIL $*"
  fail=1
}

# start NAME OPTION...: the tutor (after the command words of the array with, when set) with
# its trace in NAME.trace and its standard error in NAME.err; sets pid and wid (its window).
with=()
start() {
  local name=$1
  shift
  "${with[@]}" "$tutor" --scale 1 --seed 1 --trace "$tmp/$name.trace" "$@" >/dev/null 2>"$tmp/$name.err" &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  [ -n "$wid" ] || bad "$name: no window"
}
# finish NAME [PID]: SIGTERM, and the status it ended with in NAME.status.
finish() {
  local p=${2:-$pid}
  kill -TERM "$p" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$p" 2>/dev/null && { bad "$1: did not end"; kill -9 "$p"; }
  wait "$p"
  echo $? >"$tmp/$1.status"
}
# The run's trace is written in blocks: the run is watched by what it shows and writes.
# wait_for COMMAND...: until the command succeeds (10 s at most).
wait_for() {
  for _ in $(seq 200); do
    "$@" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
title_has() { case $(xdotool getwindowname "$wid") in *"$1"*) return 0 ;; esac; return 1; }
title_lacks() { ! title_has "$1"; }
said() { grep -q "$1" "$2"; }
files() { [ "$(find "$1" -name "$2" 2>/dev/null | grep -c .)" -ge "$3" ]; }
key() { xdotool key --window "$wid" "$@"; }
# A WAV file whose header counts the bytes that follow it; its samples in $frames.
wav_whole() {
  local size data
  size=$(stat -c %s "$1" 2>/dev/null || echo 0)
  data=$(od -An -tu4 -j40 -N4 "$1" 2>/dev/null | tr -d ' ')
  frames=$(((size - 44) / 2))
  [ "$size" -ge 44 ] && [ "$data" = $((size - 44)) ]
}
png_whole() { [ "$(tail -c 8 "$1" | head -c 4)" = IEND ]; }
# The trace's time of the first line that has TEXT, in ms.
at() { grep -F -m 1 " $2" "$tmp/$1.trace" | cut -d ' ' -f 1; }

# --wav and Ctrl+F6 at once: the capture holds the time between its two keys, the --wav
# recording the whole run.
start both --wav "$tmp/both.wav" --captures "$tmp/both"
sleep 1
key ctrl+F6
wait_for title_has recording || bad "both: the recording did not start"
sleep 1
key ctrl+F6
wait_for title_lacks recording || bad "both: the recording did not stop"
sleep 1
finish both
if ! wav_whole "$tmp/both/tutor-0001.wav"; then
  bad "both: the capture is not a whole WAV file"
else
  want=$(($(at both 'host record stop') - $(at both 'host record "')))
  got=$((frames * 1000 / 44100))
  [ $((got - want)) -lt 300 ] && [ $((want - got)) -lt 300 ] ||
    bad "both: the capture holds $got ms, its keys were $want ms apart"
  capture=$frames
  if ! wav_whole "$tmp/both.wav"; then
    bad "both: the --wav file is not whole"
  elif [ $((frames - capture)) -lt 44100 ]; then
    bad "both: the --wav file holds $frames samples, the capture within it $capture"
  fi
fi
[ "$(cat "$tmp/both.status")" = 0 ] && [ ! -s "$tmp/both.err" ] ||
  bad "both: status $(cat "$tmp/both.status"), $(head -c 300 "$tmp/both.err")"

# A full filesystem under the captures folder, in a mount namespace of its own (as root, or
# as root of a user namespace).
full_disk() {
  local d=$tmp/full
  mount -t tmpfs -o size=256k tmpfs "$d" || exit 77
  # About 60 KB left: a recording fails within a second, some screenshots fit.
  head -c 190000 /dev/zero >"$d/filler"
  "$tutor" --headless --keys 'Enter 2 wait:5000 Esc Esc' --wav "$d/headless.wav" \
    >/dev/null 2>"$tmp/headless.err"
  echo $? >"$tmp/headless.status"
  wav_whole "$d/headless.wav" || bad "full: a headless --wav that fills the disk is not whole"
  rm "$d/headless.wav"
  start full --wav "$tmp/full.wav" --captures "$d/cap"
  sleep 0.5
  key ctrl+F6
  if wait_for said 'cannot write the recording' "$tmp/full.err"; then
    # The title tells of it for a moment.
    wait_for title_has "could not be written" ||
      bad "full: the title says nothing: $(xdotool getwindowname "$wid")"
  else
    bad "full: a recording on a full disk said nothing"
  fi
  for _ in 1 2 3 4 5 6 7 8; do
    key ctrl+F5
    sleep 0.2
  done
  sleep 0.5
  finish full
  ls "$d/cap" >"$tmp/full.files"
}
mkdir "$tmp/full"
namespace=(unshare -m)
[ "$(id -u)" = 0 ] || namespace=(unshare -rm)
rc=77
if "${namespace[@]}" true 2>/dev/null; then
  "${namespace[@]}" bash -c "$(declare -f full_disk start finish wait_for title_has said key wav_whole bad)
    tutor='$tutor' tmp='$tmp' fail=0 with=(); full_disk; exit \$fail"
  rc=$?
fi
if [ $rc = 77 ]; then
  echo "note: no tmpfs could be mounted here: the full disk was not tried"
else
  [ $rc = 0 ] || fail=1
  [ "$(cat "$tmp/headless.status")" = 1 ] &&
    [ "$(cat "$tmp/headless.err")" = "tutor: cannot write the WAV file '$tmp/full/headless.wav'" ] ||
    bad "full: headless status $(cat "$tmp/headless.status"), $(head -c 300 "$tmp/headless.err")"
  shots=$(grep -c ' shot ' "$tmp/full.trace")
  failed=$(grep -c '^tutor: cannot write the screenshot ' "$tmp/full.err")
  [ $((shots + failed)) = 8 ] && [ "$failed" -gt 0 ] ||
    bad "full: $shots screenshots written and $failed said to fail of 8"
  [ "$(grep -c . "$tmp/full.err")" = $((failed + 1)) ] ||
    bad "full: standard error has more than a line a failure: $(head -c 400 "$tmp/full.err")"
  [ "$(grep -c '\.png$' "$tmp/full.files")" = "$shots" ] && ! grep -q '\.wav$' "$tmp/full.files" ||
    bad "full: files left: $(tr '\n' ' ' <"$tmp/full.files")"
  wav_whole "$tmp/full.wav" || bad "full: the --wav file is not whole"
  [ "$(cat "$tmp/full.status")" = 0 ] || bad "full: status $(cat "$tmp/full.status")"
fi

# Three windows sharing a captures folder, Ctrl+F5 into all three at once, 100 times.
pids=() wids=()
for n in 1 2 3; do
  start "shared$n" --captures "$tmp/shared"
  pids+=("$pid") wids+=("$wid")
done
sleep 0.5
for _ in $(seq 100); do
  keys=()
  for w in "${wids[@]}"; do
    xdotool key --window "$w" ctrl+F5 &
    keys+=($!)
  done
  wait "${keys[@]}"
done
wait_for files "$tmp/shared" '*.png' 300
for n in 1 2 3; do finish "shared$n" "${pids[n - 1]}"; done
cat "$tmp"/shared?.trace | grep ' shot ' | cut -d ' ' -f 3 | sort >"$tmp/shared.names"
lines=$(grep -c . "$tmp/shared.names")
names=$(sort -u "$tmp/shared.names" | grep -c .)
files=$(find "$tmp/shared" -name '*.png' | grep -c .)
[ "$lines" = 300 ] && [ "$names" = 300 ] && [ "$files" = 300 ] ||
  bad "shared: $lines screenshots traced, $names names, $files files"

# Esc held down at the number line's sub-menu: it leaves the chapter, and its auto-repeat
# does not end the program at the main menu. Esc pressed again does.
start held
sleep 1
key Return 2
sleep 0.8
key 2
sleep 0.8
xdotool keydown --window "$wid" Escape
sleep 2
xdotool keyup --window "$wid" Escape
sleep 0.5
if ! kill -0 "$pid" 2>/dev/null; then
  bad "held: Esc held down ended the program"
else
  key Escape 2>/dev/null  # the window may be gone before the key is up
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && bad "held: Esc pressed again at the menu did not end the program"
fi
finish held

# No usable HOME: the captures go to the temporary folder, said in one line.
mkdir "$tmp/tmpdir"
with=(env HOME= XDG_DATA_HOME= TMPDIR="$tmp/tmpdir")
start nohome
with=()
sleep 0.5
key ctrl+F5
key ctrl+F5
wait_for files "$tmp/tmpdir" 'tutor-0002.png' 1
finish nohome
[ -f "$tmp/tmpdir/tutor-captures/tutor-0002.png" ] &&
  [ "$(cat "$tmp/nohome.err")" = "tutor: no usable home folder (HOME): captures go to '$tmp/tmpdir/tutor-captures'" ] ||
  bad "nohome: $(ls "$tmp/tmpdir" 2>&1) $(head -c 300 "$tmp/nohome.err")"

[ $fail = 0 ] && echo "window faults: all checks passed"
exit $fail
