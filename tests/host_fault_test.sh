#!/usr/bin/env bash
# The real window when the host fails under it: another client destroys the window
# (xdotool windowclose), kills its X connection (windowkill), or the process is sent
# SIGTERM or SIGHUP (its terminal closed), at moments through the title, its melody, the
# main menu and a chapter, the four at once; then four instances whose windows are
# destroyed together. All of it without a window manager and again under openbox. The
# sound runs all along (SDL's disk driver, into /dev/null). Every run must end (30 s: hung), with no
# sanitizer report and no text of Xlib's, at most one line of its own and the status the
# harness documents: 0 for a destroyed window, SIGTERM and SIGHUP (as a closed window), 1
# with "the display connection was lost" for a killed connection.
#   host_fault_test.sh TUTOR
set -u
tutor=$(realpath "$1")
if [ -z "${HOST_FAULT_DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIP: xvfb-run and xdotool are needed"
    exit 77
  fi
  exec timeout 300 xvfb-run ${TUTOR_TEST_DISPLAY_BASE:+-n "$TUTOR_TEST_DISPLAY_BASE"} -a -s "-screen 0 1600x1200x24" env HOST_FAULT_DISPLAY=1 bash "$0" "$@"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
cd "$tmp"

# One run: NAME HOW KEYS (xdotool key names, "sleep:S" pauses), then the fault. Leaves its
# status (or "hung") in NAME/status.
run() {
  local dir=$tmp/$1 how=$2 keys=$3
  mkdir -p "$dir"
  "$tutor" --scale 1 --seed 1 --trace "$dir/trace" >"$dir/out" 2>"$dir/err.sdl" &
  local pid=$!
  local wid
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  if [ -z "$wid" ]; then
    echo "no window" >"$dir/status"
    kill -9 "$pid" 2>/dev/null
    return
  fi
  for k in $keys; do
    case $k in
      sleep:*) sleep "${k#sleep:}" ;;
      *) xdotool key --window "$wid" "$k"; sleep 0.2 ;;
    esac
  done
  case $how in
    close) xdotool windowclose "$wid" 2>/dev/null ;;
    kill) xdotool windowkill "$wid" 2>/dev/null ;;
    term) kill -TERM "$pid" ;;
    hup) kill -HUP "$pid" ;;
  esac
  # A run still there after 30 s is hung; how long the others took is printed at the end.
  local since now
  since=$(date +%s%N)
  now=$since
  while kill -0 "$pid" 2>/dev/null && [ $((now - since)) -lt 30000000000 ]; do
    sleep 0.05
    now=$(date +%s%N)
  done
  now=$(date +%s%N)
  echo $(((now - since) / 100000000)) >"$dir/tenths"
  if kill -0 "$pid" 2>/dev/null; then
    echo "hung" >"$dir/status"
    kill -9 "$pid"
    return
  fi
  wait "$pid"
  echo $? >"$dir/status"
}

fail=0
# NAME STATUS LINE: the run ended with STATUS and said nothing but LINE (when given).
check() {
  local dir=$tmp/$1 want=$2 line=$3 got lines
  got=$(cat "$dir/status" 2>/dev/null || echo "no status")
  # SDL's disk driver announces itself: the test's own choice, not the program's words.
  grep -v -e '^CRITICAL: You are using the SDL disk i/o audio driver!$' \
    -e '^CRITICAL:  Writing to file \[/dev/null\]\.$' "$dir/err.sdl" >"$dir/err"
  lines=$(grep -c . "$dir/err")
  if [ "$got" != "$want" ]; then
    echo "FAIL $1: status $got, wanted $want"
  elif grep -qE 'Sanitizer|runtime error|X Error|XIO|Major opcode' "$dir/err"; then
    echo "FAIL $1: a report on standard error"
  elif [ "$lines" -gt 1 ] || { [ -n "$line" ] && ! grep -qx "tutor: $line" "$dir/err"; } ||
       { [ -z "$line" ] && [ "$lines" != 0 ]; }; then
    echo "FAIL $1: standard error is not as it should be"
  elif ! tail -n 1 "$dir/trace" | grep -q " exit $want\$"; then
    echo "FAIL $1: the trace does not end with exit $want"
  else
    return
  fi
  sed 's/^/    /' "$dir/err" | head -n 20
  fail=1
}

declare -A moment=(
  [title]="sleep:0.3"
  [melody]="sleep:2.5"
  [menu]="sleep:1 Return 2 sleep:0.8"
  [chapter]="sleep:1 Return 2 sleep:0.8 4 2 1 sleep:0.5"
)
# Without a window manager, then under openbox (a reparenting one) where there is one.
wms=(none)
command -v openbox >/dev/null && command -v xprop >/dev/null && wms+=(openbox)
for wm in "${wms[@]}"; do
  wm_pid=
  if [ "$wm" = openbox ]; then
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    # Started once it names its own window on the root window.
    since=$SECONDS
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
      [ $((SECONDS - since)) -lt 30 ] || { echo "FAIL: openbox did not start"; exit 1; }
      sleep 0.05
    done
  fi
  for m in title melody menu chapter; do
    jobs=()
    for how in close kill term hup; do
      run "$wm-$m-$how" "$how" "${moment[$m]}" &
      jobs+=($!)
    done
    wait "${jobs[@]}"
    check "$wm-$m-close" 0 ""
    check "$wm-$m-kill" 1 "the display connection was lost"
    check "$wm-$m-term" 0 ""
    check "$wm-$m-hup" 0 ""
  done
  jobs=()
  for n in 1 2 3 4; do
    run "$wm-four-$n" close "sleep:1.5" &
    jobs+=($!)
  done
  wait "${jobs[@]}"
  for n in 1 2 3 4; do check "$wm-four-$n" 0 ""; done
  [ -n "$wm_pid" ] && kill "$wm_pid"
done

slowest=$(cat "$tmp"/*/tenths | sort -n | tail -n 1)
echo "host faults: the slowest run ended $((slowest / 10)).$((slowest % 10)) s after its fault"
[ $fail = 0 ] && echo "host faults: every run ended as it should"
exit $fail
