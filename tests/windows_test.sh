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
#   - the zip: unpacked into a Hebrew folder, its program finds its data beside it;
#   - the installer: silent install for the user, the installed program runs a scenario,
#     the Start-menu entry and the "Apps" entry exist; the silent uninstall removes it all.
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

# The installer, silent both ways.
setup="$win/calcivo2-$version-setup.exe"
if [ -f "$setup" ]; then
  local_app=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  app_data=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
  local_app=$(winepath -u "$local_app" 2>/dev/null)
  app_data=$(winepath -u "$app_data" 2>/dev/null)
  inst="$local_app/Programs/Calcivo 2"
  link="$app_data/Microsoft/Windows/Start Menu/Programs/Calcivo 2.lnk"
  key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Calcivo2'
  wine "$setup" /S >/dev/null 2>&1
  wineserver -w
  [ -f "$inst/tutor.exe" ] && [ -f "$inst/pc1.dat" ] && [ -f "$inst/uninstall.exe" ] ||
    bad "the silent install put no program, data or uninstaller into $inst"
  [ -f "$link" ] || bad "no Start-menu entry $link"
  listed=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
  for v in DisplayName DisplayIcon UninstallString QuietUninstallString DisplayVersion; do
    grep -q "$v" <<<"$listed" || bad "the uninstaller's entry has no $v"
  done
  grep -q "DisplayVersion.*$version" <<<"$listed" || bad "the Apps entry is not of version $version"
  if [ -f "$inst/tutor.exe" ]; then
    (cd "$work" && TUTOR_WRAPPER=wine SCENARIO_OUT="$work/installed" "$src/tests/run_scenario.sh" \
      "$inst/tutor.exe" "$src/tests/scenarios/main_menu.keys" "$inst" >/dev/null) ||
      bad "the installed program does not run the main_menu scenario"
    (cd "$work" && wine "$inst/tutor.exe" --headless --keys 'Enter 2 Esc' \
      --trace "$work/installed.trace" >/dev/null 2>&1)
    grep -q ' ok$' "$work/installed.trace" 2>/dev/null ||
      bad "the installed program does not find its data beside it"
  fi
  wine "$inst/uninstall.exe" /S >/dev/null 2>&1
  wineserver -w
  [ ! -e "$inst" ] || bad "the silent uninstall left $(cd "$inst" && find . | head -n 5)"
  [ ! -e "$link" ] || bad "the silent uninstall left the Start-menu entry"
  wine reg query "$key" >/dev/null 2>&1 && bad "the silent uninstall left the Apps entry"
else
  bad "no $setup"
fi

wineserver -k 2>/dev/null
[ $fail = 0 ] && echo "windows: tutor.exe under Wine behaves as the Linux program"
exit $fail
