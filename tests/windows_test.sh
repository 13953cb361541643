#!/usr/bin/env bash
# The Windows program (scripts/build-windows.sh) under Wine, against the Linux build:
#   windows_test.sh TUTOR SOURCE_DIR WIN_DIR
# TUTOR is the Linux program, WIN_DIR the Windows build folder (build-win/). Checks:
#   - tutor.exe is a 64-bit program of the GUI subsystem that imports system DLLs only;
#   - every scenario gives its expected trace byte for byte, and its screenshots, final
#     frame and --wav recording equal the Linux program's of the same run;
#   - --help and --version print what Linux prints; bad command lines end with status 2
#     and the same one line, and write nothing;
#   - file names in UTF-8: a Hebrew folder for --data, --keys-file, --trace, --screenshot
#     and --wav, with the same trace as on Linux;
#   - the zip: unpacked into a Hebrew folder, its program finds its data beside it; its
#     licences name only files it has, and no Linux path; one Windows version claimed.
# (windows_install_test.sh tries the installer.)
# Runs in a fresh Wine prefix, WIN_DIR/wine-test. Exit status 77 when Wine or the Windows
# build is missing.
set -u
tutor=$(realpath "$1") src=$(realpath "$2") win=$(realpath -m "$3")
exe="$win/tutor.exe"
command -v wine >/dev/null || { echo "SKIP: no wine"; exit 77; }
[ -f "$exe" ] && [ -f "$win/version.txt" ] || { echo "SKIP: no $exe (scripts/build-windows.sh)"; exit 77; }
version=$(cat "$win/version.txt")
work="$win/wine-test"
. "$(dirname "$0")/wine_prefix.sh"
fresh_wine_prefix "$work"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# The program file.
dump=$(x86_64-w64-mingw32-objdump -p "$exe" 2>/dev/null) || dump=""
grep -q 'file format pei-x86-64' <<<"$dump" || bad "tutor.exe is not a 64-bit Windows program"
grep -Eq 'Subsystem[[:space:]]+00000002' <<<"$dump" || bad "tutor.exe is not of the GUI subsystem"
system_dlls='^(kernel32|user32|gdi32|shell32|ole32|oleaut32|winmm|imm32|version|setupapi|advapi32|msvcrt|ucrtbase|api-ms-win-crt-.*|comdlg32|uuid|dinput8|dxgi|winspool)\.dll$'
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z')
[ -n "$imports" ] || bad "no imports read from tutor.exe"
for d in $imports; do
  grep -Eq "$system_dlls" <<<"$d" || bad "tutor.exe imports $d"
done

# The version information's copyright has its sign and year; the program and the setup
# program claim one Windows version (10 and 11) and are DPI-aware.
for f in "$exe" "$win/calcivo2-$version-setup.exe"; do
  python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
    "$f" "© $(cat "$win/year.txt") KVO" || bad "$(basename "$f"): no © and year in its copyright"
  m=$(strings "$f" | tr '\n' ' ' | grep -o '<assembly.*</assembly>')
  [ "$(grep -o 'supportedOS Id="[^"]*"' <<<"$m")" = 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' ] ||
    bad "$(basename "$f"): its manifest claims other Windows versions than 10 and 11"
  grep -q '<dpiAware[^>]*>true' <<<"$m" || bad "$(basename "$f"): not DPI-aware"
done

# Every scenario, in parallel (one wineserver serves them all).
scen() {  # NAME: runs the scenario's trace check under Wine
  TUTOR_WRAPPER=wine SCENARIO_OUT="$work/scenarios/$1" \
    "$src/tests/run_scenario.sh" "$exe" "$src/tests/scenarios/$1.keys" "$src/assets" \
    >"$work/scenarios/$1.log" 2>&1 || echo "$1"
}
export -f scen
export exe src work
mkdir -p "$work/scenarios"
names=$(cd "$src/tests/scenarios" && ls *.keys | sed 's/\.keys$//')
failed=$(printf '%s\n' $names | xargs -P "${JOBS:-4}" -I{} bash -c 'scen {}')
for n in $failed; do
  bad "scenario $n under Wine:"
  head -n 20 "$work/scenarios/$n.log"
done

# The same runs with a final screenshot and a recording, on both systems: every picture
# and recording equal byte for byte.
. "$(dirname "$0")/scenario_pair.sh"
pair() {  # NAME
  scenario_run "$src" "$work/pairs/$1/linux" "$1" "$tutor"
  scenario_run "$src" "$work/pairs/$1/windows" "$1" wine "$exe"
  diff -r "$work/pairs/$1/linux" "$work/pairs/$1/windows" >/dev/null || echo "$1"
}
export -f pair scenario_run
export tutor
failed=$(printf '%s\n' $names | xargs -P "${JOBS:-4}" -I{} bash -c 'pair {}')
for n in $failed; do
  bad "scenario $n: Windows' pictures, sound or output differ from Linux':"
  diff -rq "$work/pairs/$n/linux" "$work/pairs/$n/windows" | head -n 5
done
shots=$(find "$work/pairs" -path '*/windows/*.png' | wc -l)
echo "compared $shots screenshots and $(printf '%s\n' $names | wc -l) recordings with Linux'"

# The command line: the same output, status and error line as on Linux, nothing written.
cmdline() {  # ARGS...: both programs in empty folders, output and status compared
  rm -rf "$work/cli" && mkdir -p "$work/cli/linux" "$work/cli/windows"
  (cd "$work/cli/linux" && "$tutor" "$@" >out 2>err; echo "exit $?" >>out)
  (cd "$work/cli/windows" && wine "$exe" "$@" >out 2>err; echo "exit $?" >>out)
  diff -r "$work/cli/linux" "$work/cli/windows" >/dev/null ||
    { bad "tutor $* differs from Linux:"; diff -r "$work/cli/linux" "$work/cli/windows" | head -n 8; }
}
cmdline --help
cmdline --version
while IFS= read -r line; do
  read -r -a words <<<"$line"
  cmdline --headless --trace t.trace --wav s.wav "${words[@]}"
  [ "$(tail -n 1 "$work/cli/windows/out")" = "exit 2" ] || bad "tutor ${words[*]}: not exit status 2"
  [ "$(wc -l <"$work/cli/windows/err")" = 1 ] || bad "tutor ${words[*]}: not one line"
  [ "$(ls "$work/cli/windows")" = "err
out" ] || bad "tutor ${words[*]}: wrote $(ls "$work/cli/windows")"
done <<'EOF'
--bogus
--keys-file no-such-file.keys
--data no-such-folder
--scale 0
--keys unknown-key-name
--clock 2026-02-30T10:00:00
EOF

# A Hebrew folder for every file the program takes and writes.
heb="$work/חשבון/שלב_א"
mkdir -p "$heb/נתונים"
cp "$src"/assets/*.dat "$src"/assets/*.voc "$heb/נתונים/"
printf 'Enter 2 1 wait:1500 shot:%s Esc wait:500 Esc\n' \
  "$heb/מסך.png" >"$heb/מקשים.keys"
for side in linux windows; do
  run=("$tutor")
  [ $side = windows ] && run=(wine "$exe")
  rm -f "$heb"/*.png "$heb"/*.wav "$heb"/*.trace
  (cd "$work" && "${run[@]}" --headless --seed 1 --data "$heb/נתונים" --keys-file "$heb/מקשים.keys" \
    --trace "$heb/עקבות.trace" --screenshot "$heb/סוף.png" --wav "$heb/צליל.wav" >/dev/null 2>&1)
  mkdir -p "$work/hebrew/$side"
  cp "$heb"/*.png "$heb"/*.wav "$heb"/*.trace "$work/hebrew/$side/" 2>/dev/null
done
[ "$(ls "$work/hebrew/windows" 2>/dev/null | wc -l)" = 4 ] ||
  bad "in a Hebrew folder the Windows program wrote: $(ls "$work/hebrew/windows" 2>/dev/null)"
diff -r "$work/hebrew/linux" "$work/hebrew/windows" >/dev/null ||
  bad "in a Hebrew folder Windows' files differ from Linux'"
grep -q 'open "pc2.dat" ok' "$work/hebrew/windows/עקבות.trace" 2>/dev/null ||
  bad "the data in a Hebrew folder was not found"

# The zip, unpacked into a Hebrew folder: the data lies beside the program.
zip="$win/calcivo2-$version-windows.zip"
if [ -f "$zip" ]; then
  mkdir -p "$work/zip/תיקייה"
  (cd "$work/zip/תיקייה" && unzip -q "$zip")
  z="$work/zip/תיקייה/calcivo2-$version"
  for f in tutor.exe README.txt licences/LGPL-2.1.txt licences/nukedopl/nukedopl.c \
           licences/SDL2.txt licences/libpng.txt licences/zlib.txt licences/copyright.txt; do
    [ -f "$z/$f" ] || bad "the zip has no $f"
  done
  # Every licences\ file the licences name is there; none names a Linux path.
  for f in $(grep -oh 'licences\\[A-Za-z0-9.\\-]*[A-Za-z0-9]' "$z"/licences/*.txt | sort -u); do
    [ -e "$z/$(tr '\\' / <<<"$f")" ] || bad "the licences name $f, which the zip has not"
  done
  linux=$(grep -rlE '/usr/|/share/|/etc/|share/doc' "$z/licences" "$z/README.txt")
  [ -z "$linux" ] || bad "Linux paths in $(echo $linux | sed "s|$z/||g")"
  grep -q 'Windows 10 and 11, 64-bit' "$z/README.txt" || bad "README.txt does not claim Windows 10 and 11"
  (cd "$work" && TUTOR_WRAPPER=wine SCENARIO_OUT="$work/zip/run" "$src/tests/run_scenario.sh" \
    "$z/tutor.exe" "$src/tests/scenarios/title.keys" "$z" >/dev/null) ||
    bad "the zip's program does not run the title scenario"
  (cd "$work/zip" && wine "$z/tutor.exe" --headless --seed 1 --keys 'Enter 2 Esc' \
    --trace "$work/zip/default.trace" >/dev/null 2>&1)
  grep -q ' ok$' "$work/zip/default.trace" 2>/dev/null ||
    bad "the zip's program does not find its data beside it"
else
  bad "no $zip"
fi

wineserver -k 2>/dev/null
[ $fail = 0 ] && echo "windows: tutor.exe under Wine behaves as the Linux program"
exit $fail
