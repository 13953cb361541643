#!/usr/bin/env bash
# Faults of the host, tried one by one; prints what happened in each case. Not a pass/fail
# test: a line a case, for the record. The real-window cases need xvfb-run, xdotool and
# python3-xlib (as tests/window_test.sh); without them only the headless cases run.
#   host_faults.sh TUTOR [ASSETS]
set -u
tutor=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
assets=$(realpath "${2:-$top/assets}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0

say() { printf '%-44s %s\n' "$1" "$2"; }

# A data folder with the shipped files, changed by the caller.
data() {
  rm -rf "$tmp/data"
  mkdir "$tmp/data"
  cp "$assets"/pc*.dat "$assets"/*.voc "$tmp/data/"
}

# Headless: runs the keys over the data folder; reports the status and a summary.
headless() {
  local name=$1 keys=$2
  (cd "$tmp" && timeout 60 "$tutor" --headless --seed 1 --data "$tmp/data" --keys "$keys" \
     --trace "$tmp/trace" >"$tmp/out" 2>"$tmp/err")
  local rc=$?
  local fails; fails=$(grep -c ' open .* fail$' "$tmp/trace")
  local voice; voice=$(grep -o ' voice [a-z]*' "$tmp/trace" | sort | uniq -c | tr -s ' ' | tr '\n' ',')
  local diag; diag=$(grep -c ' stdout ' "$tmp/trace")
  say "$name" "exit $rc; $fails failed opens; voice:${voice:- none}; $diag diagnostic lines; stderr: $(head -c 120 "$tmp/err" | tr '\n' ' ')"
}

# The title wall, spoken feedback yes, comparing: ">" (right with seed 1, praise and tov.voc),
# then ">" at the next one.
praise_keys="Enter 1 3 > wait:3000 Enter > wait:3000 Enter Esc Esc"

data; headless "all data present" "$praise_keys"
data; rm "$tmp/data"/pc1[0-9].dat; headless "pc10-pc19.dat missing" "$praise_keys"
data; rm "$tmp/data"/pc*.dat; headless "every picture missing" "$praise_keys"
data; rm "$tmp/data/tov.voc"; headless "tov.voc missing" "$praise_keys"
data; rm "$tmp/data/tov.voc"; mkdir "$tmp/data/tov.voc"; headless "tov.voc a folder" "$praise_keys"
data; rm "$tmp/data/tov.voc"; mkfifo "$tmp/data/tov.voc"; headless "tov.voc a FIFO (no writer)" "$praise_keys"
data; : >"$tmp/data/tov.voc"; headless "tov.voc empty" "$praise_keys"
data; head -c 100 "$assets/tov.voc" >"$tmp/data/tov.voc"; headless "tov.voc cut short" "$praise_keys"
data; for n in $(seq 1 36); do rm "$tmp/data/pc$n.dat"; mkdir "$tmp/data/pc$n.dat"; done
headless "every pc*.dat a folder" "$praise_keys"
data; for n in $(seq 1 36); do rm "$tmp/data/pc$n.dat"; mkfifo "$tmp/data/pc$n.dat"; done
headless "every pc*.dat a FIFO (no writer)" "$praise_keys"
data; for n in $(seq 1 36); do ln -sf /dev/zero "$tmp/data/pc$n.dat"; done
headless "every pc*.dat a link to /dev/zero" "$praise_keys"
data; chmod 000 "$tmp/data"/pc*.dat "$tmp/data/tov.voc"
headless "chmod 000 (root reads them anyway)" "$praise_keys"
data; head -c 2000 "$assets/pc1.dat" >"$tmp/data/pc1.dat"; for n in $(seq 2 36); do cp "$tmp/data/pc1.dat" "$tmp/data/pc$n.dat"; done
headless "every picture 2000 bytes (too short)" "$praise_keys"
data; headless "--no-card (no sound card)" "$praise_keys"

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null ||
   ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
  echo "real-window cases skipped: xvfb-run, xdotool and python3-xlib are needed"
  exit 0
fi

# Real window: ENV, the xdotool keys (a "sleep:S" pauses), then the window is closed.
window() {
  local name=$1 env=$2 keys=$3
  cat >"$tmp/session.sh" <<EOS
set -u
cd "$tmp"
trap '' XFSZ
${FSIZE:+ulimit -f $FSIZE}
env $env "$tutor" --scale 1 --seed 1 --data "$assets" --trace "$tmp/trace" >"$tmp/out" 2>"$tmp/err" &
pid=\$!
wid=\$(xdotool search --sync --onlyvisible --name 'Arithmetic' | head -n 1)
sleep 1.5
for k in $keys; do
  case \$k in sleep:*) sleep \${k#sleep:} ;; *) xdotool key --window "\$wid" "\$k"; sleep 0.3 ;; esac
done
t0=\$(date +%s.%N)
/usr/bin/python3 "$top/tests/close_window.py" "\$wid"
for i in \$(seq 100); do kill -0 \$pid 2>/dev/null || break; sleep 0.05; done
if kill -0 \$pid 2>/dev/null; then echo "still running 5 s after the close" >"$tmp/status"; kill -9 \$pid; exit 0; fi
wait \$pid
echo "exit \$? after \$(echo "\$(date +%s.%N) - \$t0" | bc | cut -c1-4) s" >"$tmp/status"
EOS
  rm -f "$tmp/status" "$tmp/trace"
  timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash "$tmp/session.sh" >/dev/null 2>&1
  local fm snd voice last
  fm=$(grep -c ' fm on ' "$tmp/trace" 2>/dev/null); snd=$(grep -c ' sound ' "$tmp/trace" 2>/dev/null)
  voice=$(grep -o ' voice [a-z]*' "$tmp/trace" 2>/dev/null | sort | uniq -c | tr -s ' ' | tr '\n' ',')
  last=$(grep -v ' exit ' "$tmp/trace" 2>/dev/null | tail -n 1 | cut -c1-60)
  lost=$(grep -m1 " host audio lost" "$tmp/trace" 2>/dev/null | cut -d" " -f1)
  say "$name" "$(cat "$tmp/status" 2>/dev/null || echo "no status");${lost:+ audio lost at $lost ms;} fm on: $fm, speaker tones: $snd; voice:${voice:- none}; last event: $last; trace ends: $(tail -n 1 "$tmp/trace" 2>/dev/null)"
}

window "dummy audio, closed at the title prompt" "SDL_AUDIODRIVER=dummy" "sleep:3"
window "failing audio driver, closed at the title" "SDL_AUDIODRIVER=nosuchdriver" "sleep:3"
FSIZE=400 window "audio lost while the melody plays" \
  "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$tmp/audio.raw" "sleep:6 Return 2 sleep:1 3 sleep:1"
window "audio lost at once, then a voice word" \
  "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/full" "Return 1 sleep:1 3 sleep:1 greater sleep:4"
FSIZE=470 window "audio lost during a voice word" \
  "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$tmp/audio.raw" "Return 1 sleep:1 3 sleep:1 greater sleep:4"
grep -E ' (voice|host audio)' "$tmp/trace" | tr '\n' ';' | sed 's/^/    /'; echo
window "closed during a delay (column example)" "SDL_AUDIODRIVER=dummy" "Return 2 sleep:1 4 2 1 sleep:2"
window "closed during a key wait (main menu)" "SDL_AUDIODRIVER=dummy" "Return 2 sleep:1"
window "closed in the calculator (mean practice)" "SDL_AUDIODRIVER=dummy" \
  "Return 2 sleep:1 1 Return sleep:2 Return sleep:3 4 plus"
window "closed during a voice word" "SDL_AUDIODRIVER=dummy" "Return 1 sleep:1 3 sleep:1 greater sleep:0.3"
window "closed during the melody (title wall)" "SDL_AUDIODRIVER=dummy" ""
