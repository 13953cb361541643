#!/usr/bin/env bash
# Runs one scripted headless scenario and compares its trace with the expected file.
#   run_scenario.sh TUTOR SCRIPT.keys ASSETS
# Beside SCRIPT.keys: SCRIPT.trace (expected), optionally SCRIPT.args (extra command-line
# words, one line). With UPDATE=1 the expected trace is rewritten instead.
set -u
tutor=$(realpath "$1") script=$(realpath "$2") assets=$(realpath "$3")
base=${script%.keys}
args=()
[ -f "$base.args" ] && read -r -a args < "$base.args"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && "$tutor" --headless --seed 1 --data "$assets" --keys-file "$script" \
   --trace "$out/trace" "${args[@]}" >"$out/stdout" 2>"$out/stderr")
rc=$?
echo "exit status $rc" >>"$out/trace"
if [ "${UPDATE:-0}" = 1 ]; then
  cp "$out/trace" "$base.trace"
  echo "updated $base.trace"
  exit 0
fi
if ! diff -u "$base.trace" "$out/trace" >"$out/diff"; then
  head -n 60 "$out/diff"
  echo "scenario $(basename "$base"): trace differs (UPDATE=1 rewrites it)"
  exit 1
fi
