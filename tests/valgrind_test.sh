#!/usr/bin/env bash
# One scripted headless scenario under valgrind's memcheck: no invalid read or write, no use
# of an uninitialised value, no memory definitely lost, and the same trace as without it.
#   valgrind_test.sh TUTOR SCRIPT.keys ASSETS OUTDIR
set -u
command -v valgrind >/dev/null || { echo "SKIP: valgrind is needed"; exit 77; }
here=$(dirname "$(realpath "$0")")
out=$4
log=$(dirname "$out")/$(basename "$out").valgrind
rm -f "$log"
# Memcheck ends the run with status 1 on an error, a status no scenario's own run ends
# with, so a report also shows as a differing exit status in the trace.
vg="valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite"
vg+=" --errors-for-leak-kinds=definite --log-file=$log"
SCENARIO_OUT=$out TUTOR_WRAPPER=$vg \
  "$here/run_scenario.sh" "$1" "$2" "$3"
rc=$?
if [ -s "$log" ]; then
  cat "$log"
  echo "valgrind: reports for $(basename "$2")"
  rc=1
fi
exit $rc
