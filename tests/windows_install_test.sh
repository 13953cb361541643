#!/usr/bin/env bash
# The Windows installer (and the MSI, when it was built) under Wine, as a parent and a
# school's IT would use them:
#   windows_install_test.sh SOURCE_DIR WIN_DIR
# WIN_DIR is the Windows build folder (build-win/). In one Wine prefix, one case after the
# other (each leaves nothing behind for the next):
#   - a table of failures, each with its exit status and nothing left behind: a file where
#     the folder should be, no such drive, a relative path, a folder that cannot be written,
#     a file that cannot be written;
#     the wizard cancelled; "for everyone" picked in the wizard;
#   - an older version into another folder, then this one by default: the older copy is gone,
#     one Apps entry (HKCU) of this version, the files, the Start-menu entry, the installed
#     program runs a scenario byte for byte; again into a quoted folder with spaces: the
#     first folder is gone; the quiet uninstall (the Apps entry's) has removed everything
#     when it returns;
#   - /S /ALLUSERS: Program Files, the common Start menu, HKLM, no HKCU entry; uninstalled;
#   - the MSI: msiexec /i and /x with /qn, exit status 0, per machine, the program runs; a
#     newer MSI replaces it with one entry and no other files; /x removes everything.
# Exit status 77 when Wine or the Windows build is missing.
set -u
src=$(realpath "$1") win=$(realpath -m "$2")
command -v wine >/dev/null || { echo "SKIP: no wine"; exit 77; }
[ -f "$win/version.txt" ] || { echo "SKIP: no Windows build in $win (scripts/build-windows.sh)"; exit 77; }
version=$(cat "$win/version.txt")
setup="$win/calcivo2-$version-setup.exe"
stage="$win/package/calcivo2-$version"
[ -f "$setup" ] && [ -d "$stage" ] || { echo "SKIP: no $setup"; exit 77; }
work="$win/wine-install"
. "$(dirname "$0")/wine_prefix.sh"
fresh_wine_prefix "$work"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

unix() { winepath -u "$(wine cmd /c "echo $1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
c="$WINEPREFIX/drive_c"
user_dir="$(unix %LOCALAPPDATA%)/Programs/Calcivo 2"
user_link="$(unix %APPDATA%)/Microsoft/Windows/Start Menu/Programs/Calcivo 2.lnk"
common_link="$(unix %ProgramData%)/Microsoft/Windows/Start Menu/Programs/Calcivo 2.lnk"
machine_dir="$c/Program Files/Calcivo 2"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Calcivo2'
files=$(cd "$stage" && find . -type f | wc -l)

entry() {  # ROOT [VALUE]: the Apps entry (HKCU or HKLM), or one of its values
  if [ $# = 2 ]; then
    wine reg query "$1\\$key" /v "$2" /reg:64 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_[A-Z_]* *//p'
  else
    local out
    out=$(wine reg query "$1\\$key" /reg:64 2>/dev/null) && tr -d '\r' <<<"$out"
  fi
}
install() {  # ARGS...: the setup program silently; its exit status
  wine "$setup" /S "$@" >/dev/null 2>&1
  local rc=$?
  wineserver -w
  return $rc
}
quiet_uninstall() {  # ROOT: the Apps entry's QuietUninstallString, as a script runs it
  local line
  line=$(entry "$1" QuietUninstallString)
  [ -n "$line" ] || { bad "$1: the Apps entry has no QuietUninstallString"; return; }
  printf '@%s\r\n' "$line" >"$c/uninstall-calcivo.cmd"
  wine cmd /c 'C:\uninstall-calcivo.cmd' >/dev/null 2>&1 || bad "$1: the quiet uninstall failed"
  # It has finished when it returns: the program and the entry are gone.
  local dir
  dir=$(winepath -u "${line#*_?=}" 2>/dev/null)
  [ ! -e "$dir/tutor.exe" ] || bad "$1: the quiet uninstall returned before removing the program"
  [ -z "$(entry "$1")" ] || bad "$1: the quiet uninstall returned before removing the Apps entry"
  wineserver -w
  rm -f "$c/uninstall-calcivo.cmd"
}
nothing_left() {  # WHAT: no program, shortcut or Apps entry anywhere
  local d
  for d in "$user_dir" "$machine_dir" "$c/Other Place/Calcivo 2" "$c/Old Place/Calcivo 2"; do
    [ ! -e "$d" ] || bad "$1: left $d: $(cd "$d" && find . | head -n 4 | tr '\n' ' ')"
  done
  [ ! -e "$user_link" ] || bad "$1: left the Start-menu entry"
  [ ! -e "$common_link" ] || bad "$1: left the common Start-menu entry"
  [ -z "$(entry HKCU)" ] || bad "$1: left the Apps entry in HKCU"
  [ -z "$(entry HKLM)" ] || bad "$1: left the Apps entry in HKLM"
}
installed_runs() {  # DIR WHAT: the installed program runs a scenario byte for byte
  [ "$(find "$1" -type f ! -name uninstall.exe ! -name .all-users | wc -l)" = "$files" ] ||
    bad "$2: $1 does not hold the $files files"
  (cd "$work" && TUTOR_WRAPPER=wine SCENARIO_OUT="$work/run" "$src/tests/run_scenario.sh" \
    "$1/tutor.exe" "$src/tests/scenarios/main_menu.keys" "$1" >/dev/null) ||
    bad "$2: the installed program does not run the main_menu scenario"
}

# Failures: the exit status, and nothing behind.
touch "$c/blocker"
ln -sfn /proc "$WINEPREFIX/dosdevices/r:"  # a drive where no folder can be made
rm -f "$WINEPREFIX/dosdevices/q:"
while read -r want what folder; do
  install "/D=$folder"
  rc=$?
  [ $rc = "$want" ] || bad "$what (/D=$folder): exit status $rc, not $want"
  nothing_left "$what"
  [ -f "$c/blocker" ] || bad "$what: the file in the folder's place was touched"
done <<'EOF'
3 a-file-in-the-way C:\blocker
3 no-such-drive Q:\Calcivo 2
3 a-relative-path Calcivo 2
3 an-unwritable-folder R:\Calcivo 2
EOF
rm -f "$c/blocker" "$WINEPREFIX/dosdevices/r:"
# A file that cannot be written (a folder of its name is in the way): what was written goes.
mkdir -p "$c/Half/tutor.exe"
install '/D=C:\Half'
rc=$?
[ $rc = 4 ] || bad "a file that cannot be written: exit status $rc, not 4"
[ "$(cd "$c/Half" && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./tutor.exe " ] ||
  bad "a file that cannot be written: left $(cd "$c/Half" && find . | head -n 5 | tr '\n' ' ')"
nothing_left "a file that cannot be written"
rm -rf "$c/Half"
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  # The wizard cancelled on its first page, and the switches shown by /?.
  export setup key
  # Wine's desktop process of this prefix was started without a display: a new one with it.
  wineserver -k
  wineserver -w
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wizard() {  # WANT ARGS...: the setup window appears; keys end it with status WANT
      local want=$1 keys=$2; shift 2
      wine "$setup" "$@" >/dev/null 2>&1 &
      local pid=$! w=""
      for i in $(seq 150); do
        w=$(xdotool search --onlyvisible --name "Calcivo 2" 2>/dev/null | head -n 1)
        [ -n "$w" ] && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.2
      done
      [ -n "$w" ] || { echo "FAIL: no setup window for $keys"; kill $pid; return 1; }
      set -- $keys
      while [ $# -gt 0 ]; do
        xdotool windowfocus --sync "$w" key "$1"
        shift
        [ $# = 0 ] && break
        # The next key goes to the box that key opens (the question whether to leave).
        local next=""
        for i in $(seq 150); do
          next=$(xdotool search --onlyvisible --name "Calcivo 2" 2>/dev/null | grep -vx "$w" | head -n 1)
          [ -n "$next" ] && break
          sleep 0.2
        done
        [ -n "$next" ] || { echo "FAIL: no box after the key"; kill $pid; return 1; }
        w=$next
      done
      wait $pid
      local rc=$?
      [ $rc = "$want" ] || { echo "FAIL: the setup window ($keys) ended with $rc, not $want"; return 1; }
    }
    wizard 1 "Escape Return" || exit 1
    wizard 0 "Return" "/?" || exit 1
    # An administrator picks "for everyone" on the second page (what Wine'"'"'s user is).
    shown() { xwd -silent -id "$1" | md5sum; }
    changed() {  # WINDOW PICTURE: waits until the window shows another page
      for i in $(seq 150); do [ "$(shown "$1")" != "$2" ] && sleep 0.3 && return 0; sleep 0.2; done
      echo "FAIL: the setup window stayed on its page"; return 1
    }
    wine "$setup" >/dev/null 2>&1 &
    pid=$!
    w=$(xdotool search --sync --onlyvisible --name "Calcivo 2 Setup" | head -n 1)
    sleep 0.5
    page=$(shown "$w")
    xdotool windowfocus --sync "$w" key Return
    changed "$w" "$page" || exit 1
    xdotool mousemove --window "$w" 33 131 click 1  # the second choice: for everyone
    page=$(shown "$w")
    xdotool key Return
    changed "$w" "$page" || exit 1
    xdotool key Return  # install into the folder offered
    for i in $(seq 300); do
      wine reg query "HKLM\\$key" /reg:64 >/dev/null 2>&1 && break
      sleep 0.2
    done
    kill $pid
  ' _ || fail=1
  [ "$(entry HKLM InstallLocation)" = 'C:\Program Files\Calcivo 2' ] ||
    bad "for everyone in the wizard: installed into '$(entry HKLM InstallLocation)'"
  [ -f "$common_link" ] || bad "for everyone in the wizard: no entry in the common Start menu"
  [ -n "$(entry HKLM)" ] && quiet_uninstall HKLM
  wineserver -k
  wineserver -w
  nothing_left "the wizards"
fi

# An older version elsewhere, then this one by default: one copy, one entry.
old="$work/calcivo2-0.9.0-setup.exe"
if command -v makensis >/dev/null; then
  makensis -V1 -INPUTCHARSET UTF8 -DVERSION=0.9.0 -DYEAR=2026 -DSTAGE="$stage" \
    -DFILES="$win/package/files.nsh" -DICON="$win/tutor.ico" -DOUTFILE="$old" \
    "$src/packaging/windows/tutor.nsi" >/dev/null
  wine "$old" /S '/D=C:\Old Place\Calcivo 2' >/dev/null 2>&1
  wineserver -w
  [ "$(entry HKCU DisplayVersion)" = 0.9.0 ] || bad "the older version did not install"
fi
install || bad "the per-user install: exit status $?"
[ ! -e "$c/Old Place/Calcivo 2" ] || bad "the upgrade left the older copy"
[ "$(entry HKCU DisplayVersion)" = "$version" ] || bad "the Apps entry is not of version $version"
[ "$(entry HKCU | grep -c 'REG_SZ.*Calcivo 2 (')" = 1 ] || bad "not one Apps entry"
for v in DisplayName DisplayIcon UninstallString QuietUninstallString InstallLocation; do
  [ -n "$(entry HKCU $v)" ] || bad "the Apps entry has no $v"
done
[ -f "$user_link" ] || bad "no Start-menu entry $user_link"
[ -f "$user_dir/uninstall.exe" ] || bad "no uninstaller in $user_dir"
installed_runs "$user_dir" "the per-user install"
install '"/D=C:\Other Place\Calcivo 2"' || bad "the install into a quoted folder: exit status $?"
[ ! -e "$user_dir" ] || bad "installing into another folder left the first copy"
[ "$(entry HKCU InstallLocation)" = 'C:\Other Place\Calcivo 2' ] ||
  bad "the quoted /D= was not taken: $(entry HKCU InstallLocation)"
quiet_uninstall HKCU
nothing_left "the per-user uninstall"

# For every user of the machine.
install /ALLUSERS || bad "the per-machine install: exit status $?"
[ -f "$common_link" ] || bad "no entry in the common Start menu"
[ ! -e "$user_link" ] || bad "the per-machine install made a per-user Start-menu entry"
[ -n "$(entry HKLM)" ] || bad "no Apps entry in HKLM"
[ -z "$(entry HKCU)" ] || bad "the per-machine install made an entry in HKCU"
[ "$(entry HKLM InstallLocation)" = 'C:\Program Files\Calcivo 2' ] ||
  bad "the per-machine install is in $(entry HKLM InstallLocation)"
installed_runs "$machine_dir" "the per-machine install"
quiet_uninstall HKLM
nothing_left "the per-machine uninstall"

# The MSI, per machine; a newer one (the same files, a higher version) replaces it.
msi="$win/calcivo2-$version.msi"
msi_entries() {  # the Apps entries the MSIs made: their versions
  local k
  for k in $(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /reg:64 \
             2>/dev/null | tr -d '\r' | grep -o '{[0-9A-F-]*}$'); do
    local u="HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\\$k"
    wine reg query "$u" /v DisplayName /reg:64 2>/dev/null | grep -q 'REG_SZ *Calcivo 2' &&
      wine reg query "$u" /v DisplayVersion /reg:64 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'
  done
}
if [ -f "$msi" ] && command -v wixl >/dev/null; then
  newer="$work/calcivo2-9.9.9.msi"
  (cd "$win/package" && wixl -a x64 -D Version=9.9.9 -D ProductCode=$(cat /proc/sys/kernel/random/uuid) \
    -D Icon=tutor.ico -o "$newer" tutor.wxs files.wxs) || bad "no newer MSI could be made"
  wine msiexec /i "$msi" /qn >/dev/null 2>&1
  rc=$?
  [ $rc = 0 ] || bad "msiexec /i: exit status $rc"
  [ "$(msi_entries)" = "$version" ] || bad "the MSI's Apps entries: $(msi_entries | tr '\n' ' ')"
  [ -f "$common_link" ] || bad "the MSI made no entry in the common Start menu"
  installed_runs "$machine_dir" "the MSI's install"
  wine msiexec /i "$newer" /qn >/dev/null 2>&1
  rc=$?
  [ $rc = 0 ] || bad "msiexec /i of a newer MSI: exit status $rc"
  [ "$(msi_entries)" = 9.9.9 ] || bad "after the newer MSI, the Apps entries: $(msi_entries | tr '\n' ' ')"
  [ "$(find "$machine_dir" -type f | wc -l)" = "$files" ] || bad "the newer MSI left other files"
  wine msiexec /x "$newer" /qn >/dev/null 2>&1
  rc=$?
  [ $rc = 0 ] || bad "msiexec /x: exit status $rc"
  [ -z "$(msi_entries)" ] || bad "msiexec /x left the Apps entry"
  wine reg query 'HKLM\Software\KVO' /reg:64 >/dev/null 2>&1 && bad "msiexec /x left HKLM\Software\KVO"
  nothing_left "the MSI's uninstall"
else
  bad "no $msi (or no wixl to make a newer one)"
fi

wineserver -k 2>/dev/null
[ $fail = 0 ] && echo "windows_install: the installer and the MSI install, upgrade, fail and uninstall cleanly"
exit $fail
