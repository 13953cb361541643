#!/usr/bin/env bash
# Runs one scripted headless scenario and compares its trace with the expected file.
#   run_scenario.sh TUTOR SCRIPT.keys ASSETS
# Beside SCRIPT.keys: SCRIPT.trace (expected), optionally SCRIPT.args (extra command-line
# words, one line). With UPDATE=1 the expected trace is rewritten instead.
# The run takes place in a folder of the build: SCENARIO_OUT, or scenarios/NAME beside
# TUTOR. Its trace, output and the screenshots the script takes (shot:FILE) stay there.
# TUTOR_WRAPPER (words) runs the tutor under another program, e.g. valgrind.
# The times of the trace never go back; a trace whose times do fails here.
set -u
tutor=$(realpath "$1") script=$(realpath "$2") assets=$(realpath "$3")
base=${script%.keys}
name=$(basename "$base")
args=()
[ -f "$base.args" ] && read -r -a args < "$base.args"
wrapper=()
read -r -a wrapper <<<"${TUTOR_WRAPPER:-}"
out=${SCENARIO_OUT:-$(dirname "$tutor")/scenarios/$name}
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
(cd "$out" && "${wrapper[@]}" "$tutor" --headless --seed 1 --data "$assets" --keys-file "$script" \
   --trace "$out/trace" "${args[@]}" >"$out/stdout" 2>"$out/stderr")
rc=$?
echo "exit status $rc" >>"$out/trace"
if ! awk '/^[0-9]+ / { if ($1 + 0 < last) { print "line " NR ": " $0 " (after " last ")"; bad = 1 }
                       last = $1 + 0 }
          END { exit bad }' "$out/trace"; then
  echo "scenario $name: the trace's times go back"
  exit 1
fi
if [ "${UPDATE:-0}" = 1 ]; then
  cp "$out/trace" "$base.trace"
  echo "updated $base.trace"
  exit 0
fi
if ! diff -u "$base.trace" "$out/trace" >"$out/diff"; then
  head -n 60 "$out/diff"
  echo "scenario $name: trace differs (UPDATE=1 rewrites it)"
  exit 1
fi
