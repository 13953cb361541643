#!/usr/bin/env bash
# The command line: bad options end with one clear line and status 2 before anything runs;
# the same command line twice gives the same trace and screenshot.
set -u
tutor=$1
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

expect_bad() {
  local err
  err=$("$tutor" "$@" 2>&1 >/dev/null)
  local rc=$?
  local lines
  lines=$(printf '%s\n' "$err" | grep -c .)
  if [ "$rc" != 2 ] || [ "$lines" != 1 ]; then
    echo "FAIL: tutor $* -> status $rc, message: $err"
    fail=1
  fi
}

expect_bad --bogus
expect_bad --headless --scale 0
expect_bad --headless --scale x
expect_bad --headless --scale-mode blurry
expect_bad --headless --scale-mode
expect_bad --headless --seed 12ab
expect_bad --headless --clock 2026-13-01T10:00:00
expect_bad --headless --clock yesterday
expect_bad --headless --keys "Enter Foo"
expect_bad --headless --keys 'ahead(1 2'
expect_bad --headless --data /nonexistent/folder
expect_bad --headless --keys-file /nonexistent/script
expect_bad --headless --trace
expect_bad --no-card=yes

"$tutor" --help >/dev/null || { echo "FAIL: --help"; fail=1; }
"$tutor" --version | grep -q '^tutor ' || { echo "FAIL: --version"; fail=1; }

# Determinism: two runs of one command line, byte for byte.
for n in 1 2; do
  "$tutor" --headless --keys 'Enter 2 x 7 Esc' --trace "$tmp/t" --trace-draw --screenshot "$tmp/s.png" \
    >/dev/null 2>&1
  mv "$tmp/t" "$tmp/t$n"
  mv "$tmp/s.png" "$tmp/s$n.png"
done
cmp -s "$tmp/t1" "$tmp/t2" || { echo "FAIL: traces differ between two runs"; fail=1; }
cmp -s "$tmp/s1.png" "$tmp/s2.png" || { echo "FAIL: screenshots differ between two runs"; fail=1; }

# A key script that runs out ends the run with status 3 and "end script".
"$tutor" --headless --keys '1' --trace "$tmp/t3" >/dev/null 2>&1
rc=$?
[ "$rc" = 3 ] || { echo "FAIL: a script that runs out gave status $rc"; fail=1; }
grep -q ' end script$' "$tmp/t3" || { echo "FAIL: no 'end script' in the trace"; fail=1; }

# A DOS-style switch stays the program's first argument wherever it stands.
"$tutor" --headless /S --keys 'Enter 2 Esc' >/dev/null 2>&1 || { echo "FAIL: /S among host options"; fail=1; }

[ $fail = 0 ] && echo "command line: all checks passed"
exit $fail
