#!/usr/bin/env bash
# The command line: bad options end with one clear line and status 2 before anything runs,
# an output that cannot be written with one line and status 1, a trace whose reader goes
# away as SIGTERM; the same command line twice gives the same trace and screenshot.
set -u
tutor=$(realpath "$1")
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# expect STATUS PATTERN ARG...: tutor ARG... ends with STATUS and writes one line to standard
# error, "tutor: " and then what the extended regular expression PATTERN matches, with no
# control byte in it (outside input is shown escaped) and no longer than 200 bytes.
expect() {
  local want=$1 pattern=$2 err rc
  shift 2
  err=$(cd "$tmp" && "$tutor" "$@" 2>&1 >/dev/null </dev/null)
  rc=$?
  if [ "$rc" != "$want" ] || [ "$(printf '%s\n' "$err" | grep -c .)" != 1 ] ||
     ! printf '%s\n' "$err" | grep -qE "^tutor: $pattern\$" ||
     printf '%s' "$err" | LC_ALL=C grep -q '[[:cntrl:]]' || [ ${#err} -gt 200 ]; then
    echo "FAIL: tutor $(printf '%q ' "$@" | head -c 200) -> status $rc (wanted $want), message: $(printf '%q' "$err" | head -c 300)"
    fail=1
  fi
}

# Files for the cases below: a key script of more than 1 MiB, a folder.
head -c 1100000 /dev/zero | tr '\0' ' ' >"$tmp/big.keys"
mkdir "$tmp/folder"
long=$(printf 'x%.0s' $(seq 100000))
longname=$(printf 'n%.0s' $(seq 300))
run=(--headless --keys 'Enter 2 Esc')

# Bad command lines: status 2 before anything runs.
expect 2 "unknown option '--bogus' \(see --help\)"      --bogus
expect 2 "--no-card takes no value"                     --no-card=yes
expect 2 "--help takes no value"                        --help=1
expect 2 "--version takes no value"                     --version=x
expect 2 "--scale needs .*, got '0'"                    --headless --scale 0
expect 2 "--scale needs .*, got 'x'"                    --headless --scale x
expect 2 "--scale needs .*, got ' 2'"                   --headless --scale ' 2'
expect 2 "--scale needs .*, got '2 '"                   --headless --scale '2 '
expect 2 "--scale needs .*, got '\+2'"                  --headless --scale +2
expect 2 "--scale-mode needs sharp or int, got 'blurry'" --headless --scale-mode blurry
expect 2 "--scale-mode needs sharp or int, got ''"      --headless --scale-mode
expect 2 "--seed needs a whole number, got '12ab'"      --headless --seed 12ab
expect 2 "--seed needs a whole number, got ' 5'"        --headless --seed ' 5'
expect 2 "--seed needs a whole number, got '4294967296'" --headless --seed 4294967296
expect 2 "--clock needs .*, got '2026-13-01T10:00:00'"  --headless --clock 2026-13-01T10:00:00
expect 2 "--clock needs .*, got 'yesterday'"            --headless --clock yesterday
expect 2 "--clock needs .*, got '2026-03-05T10:00:0x'"  --headless --clock 2026-03-05T10:00:0x
expect 2 "--clock needs .*, got '2026-03-05T 1:00:00'"  --headless --clock '2026-03-05T 1:00:00'
expect 2 "--clock needs .*, got '2026-03-05T10:\+1:00'" --headless --clock 2026-03-05T10:+1:00
expect 2 "--clock needs .*, got '2026-03-05T10:00:5 '"  --headless --clock '2026-03-05T10:00:5 '
expect 2 "--clock needs .*, got '2025-02-29T10:00:00'"  --headless --clock 2025-02-29T10:00:00
expect 2 "key script: unknown token 'Foo' at position 7" --headless --keys 'Enter Foo'
expect 2 "key script: ahead\( is not closed"            --headless --keys 'ahead(1 2'
expect 2 "key script: unknown token '\\\\x1b\[31mred' at position 7" --headless --keys $'Enter \e[31mred'
expect 2 "key script: unknown token '\\\\xff\\\\xfe' at position 1" --headless --keys $'\xff\xfe'
expect 2 "key script: unknown token 'x{60}…' at position 1" --headless --keys "$long"
expect 2 "unknown option '--x\\\\x07\\\\x0a' \(see --help\)" $'--x\a\n'
expect 2 "--scale needs .*, got 'שתיים'"                --headless --scale 'שתיים'
expect 2 "--scale needs .*, got '\\\\xc2\\\\x85'"          --headless --scale $'\xc2\x85'
expect 2 "the data folder '/nonexistent/folder' does not exist" --headless --data /nonexistent/folder
expect 2 "--trace needs a file \(or -\)"                --headless --trace

# Key script files: a regular file of at most 1 MiB.
expect 2 "cannot read the key script file '/nonexistent/script': .*" --headless --keys-file /nonexistent/script
expect 2 "the key script file '/dev/zero' is not a regular file" --headless --keys-file /dev/zero
expect 2 "the key script file '$tmp/folder' is not a regular file" --headless --keys-file "$tmp/folder"
expect 2 "the key script file '$tmp/big.keys' is larger than 1 MiB" --headless --keys-file "$tmp/big.keys"

# Outputs that cannot be opened: status 2 before the run; that cannot be written: status 1.
expect 2 "cannot write the trace '/nonexistent/t': No such file or directory" "${run[@]}" --trace /nonexistent/t
expect 2 "cannot write the trace '$tmp/folder': Is a directory" "${run[@]}" --trace "$tmp/folder"
expect 2 "cannot write the trace 'n{60}…': File name too long" "${run[@]}" --trace "$longname"
expect 2 "cannot write the WAV file '$tmp/folder': Is a directory" "${run[@]}" --wav "$tmp/folder"
expect 2 "cannot write the screenshot '/nonexistent/s.png': No such file or directory" "${run[@]}" --screenshot /nonexistent/s.png
expect 1 "cannot write the trace '/dev/full'"           "${run[@]}" --trace /dev/full
expect 1 "cannot write the WAV file '/dev/full'"        "${run[@]}" --wav /dev/full
expect 1 "cannot write the screenshot '/dev/full'"      "${run[@]}" --screenshot /dev/full
expect 1 "cannot write the screenshot '/nonexistent/k.png'" --headless --keys 'Enter shot:/nonexistent/k.png 2 Esc'

# A trace piped into a reader that goes away: the run ends as with SIGTERM, status 0 and
# nothing said, the screenshot and the recording finished (the header counts the samples).
"$tutor" --headless --keys 'Enter 2 wait:3000 Esc Esc' --trace - --screenshot "$tmp/p.png" \
  --wav "$tmp/p.wav" 2>&1 >/dev/null | head -c 100 >/dev/null
rc=${PIPESTATUS[0]}
size=$(stat -c %s "$tmp/p.wav")
data=$(od -An -tu4 -j40 -N4 "$tmp/p.wav" | tr -d ' ')
[ "$rc" = 0 ] || { echo "FAIL: a trace whose reader went away gave status $rc"; fail=1; }
[ "$(tail -c 8 "$tmp/p.png" | head -c 4)" = IEND ] ||
  { echo "FAIL: the screenshot is not whole after the trace's reader went away"; fail=1; }
[ "$size" -gt 44 ] && [ "$data" = $((size - 44)) ] ||
  { echo "FAIL: a WAV of $size bytes says $data bytes of data after the trace's reader went away"; fail=1; }

# Tokens the key script takes: a quoted text right after "ahead(".
"$tutor" --headless --keys 'Enter 2 ahead("1" Enter) Esc Esc' --trace "$tmp/ahead" >/dev/null 2>&1
grep -q ' key 49$' "$tmp/ahead" || { echo "FAIL: ahead(\"1\" Enter) was not typed"; fail=1; }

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
