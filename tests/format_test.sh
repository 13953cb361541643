#!/usr/bin/env bash
# The C++ sources of src/ and tests/ are as clang-format 14 (Debian 12's) writes them with
# the repository's .clang-format. Tables kept in a form of their own are fenced in the
# source with "// clang-format off" and "// clang-format on"; a file listed in
# unformatted below (none today) is left out whole.
#   format_test.sh SOURCE_DIR
set -u
top=$(realpath "$1")
cf=$(command -v clang-format-14 || true)
if [ -z "$cf" ] && clang-format --version 2>/dev/null | grep -q ' version 14\.'; then
  cf=$(command -v clang-format)
fi
[ -n "$cf" ] || { echo "SKIP: clang-format 14 is needed"; exit 77; }
unformatted=()
cd "$top"
fail=0
while IFS= read -r -d '' f; do
  for u in "${unformatted[@]}"; do [ "$f" = "$u" ] && continue 2; done
  if ! d=$("$cf" --style=file "$f" | diff -u "$f" -); then
    printf '%s\n' "$d" | sed -n 1,40p
    fail=1
  fi
done < <(find src tests -type f \( -name '*.cpp' -o -name '*.h' \) -not -path 'tests/fuzz/corpus/*' -print0 | sort -z)
[ $fail = 0 ] && echo "format: src/ and tests/ as clang-format writes them" ||
  echo "format: run clang-format-14 -i on the files above"
exit $fail
