#!/usr/bin/env bash
# Builds the tutor (installing missing Debian packages first) and starts it. Any arguments
# are passed on to the tutor, e.g. scripts/run.sh --scale 3 or scripts/run.sh /S.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target tutor
exec "$top/build/tutor" --data "$top/assets" "$@"
