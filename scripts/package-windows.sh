#!/usr/bin/env bash
# Puts the Windows program of a build folder (scripts/build-windows.sh) together for
# shipping, in that folder:
#   scripts/package-windows.sh WIN_DIR
# calcivo2-VERSION-windows.zip (the program, its data, README and licences),
# calcivo2-VERSION-setup.exe (the installer, made with NSIS) and calcivo2-VERSION.msi (made
# with msitools' wixl), from WIN_DIR/tutor.exe, its version.txt, year.txt and tutor.ico, and
# the licences of Debian's sources in WIN_DIR/debian/.
# With SIGN_PFX set (scripts/sign-windows.sh sets it), every program shipped is signed:
# tutor.exe before it is packed, the uninstaller as NSIS writes it into the setup program,
# the setup program and the MSI.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "$1" && pwd)
host=x86_64-w64-mingw32
version=$(cat "$out/version.txt")
sign() {  # FILE: signed in place when a certificate is given
  [ -z "${SIGN_PFX:-}" ] || "$top/scripts/sign-windows.sh" --file "$1"
}

echo "== calcivo2-$version-windows.zip and calcivo2-$version-setup.exe"
stage="$out/package/calcivo2-$version"
rm -rf "$out/package" && mkdir -p "$stage/licences"
cp "$out/tutor.exe" "$stage/"
sign "$stage/tutor.exe"
cp "$top"/assets/*.dat "$top"/assets/*.voc "$stage/"
sed 's/$/\r/' "$top/packaging/windows/README.txt" | sed "s/@VERSION@/$version/g" >"$stage/README.txt"
lic="$stage/licences"
cp "$top/packaging/windows/copyright.txt" "$lic/copyright.txt"
cp "$top/third_party/nukedopl/COPYING" "$lic/LGPL-2.1.txt"
mkdir -p "$lic/nukedopl"
cp "$top"/third_party/nukedopl/*.[ch] "$lic/nukedopl/"
cp "$out/debian/adplug/.debian-source" "$lic/nukedopl/SOURCE"
cp "$out/debian/libsdl2/LICENSE.txt" "$lic/SDL2.txt"
cp "$out/debian/libpng1.6/LICENSE" "$lic/libpng.txt"
# zlib's licence as its header gives it (Debian's copyright file names Linux paths).
awk '/Copyright \(C\) 1995-/{p=1} p&&/^\*\//{exit} p{print}' "/usr/$host/include/zlib.h" |
  sed 's/^  //' >"$lic/zlib.txt"
for f in "$lic"/*.txt "$lic"/nukedopl/SOURCE; do sed -i 's/\r*$/\r/' "$f"; done
(cd "$out/package" && rm -f "$out/calcivo2-$version-windows.zip" &&
  TZ=UTC zip -q -X -r "$out/calcivo2-$version-windows.zip" "calcivo2-$version")
# The installer's list of files: installed one by one, and removed one by one.
{
  echo '!macro TUTOR_INSTALL_FILES'
  (cd "$stage" && find . -type d ! -name . | sed 's|^\./||' | LC_ALL=C sort) | tr / '\\' |
    while read -r d; do echo "  CreateDirectory \"\$INSTDIR\\$d\""; done
  (cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | while read -r f; do
    w=$(echo "$f" | tr / '\\')
    echo "  File \"/oname=$w\" \"$stage/$f\""
  done
  echo '!macroend'
  echo '!macro TUTOR_UNINSTALL_FILES'
  (cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | tr / '\\' |
    while read -r f; do echo "  Delete \"\$INSTDIR\\$f\""; done
  (cd "$stage" && find . -type d ! -name . | sed 's|^\./||' | LC_ALL=C sort -r) | tr / '\\' |
    while read -r d; do echo "  RMDir \"\$INSTDIR\\$d\""; done
  echo '!macroend'
  echo "!define TUTOR_SIZE_KB $(du -sk "$stage" | cut -f1)"
} >"$out/package/files.nsh"
signing=()
[ -z "${SIGN_PFX:-}" ] || signing=(-DSIGN="$top/scripts/sign-windows.sh")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DYEAR="$(cat "$out/year.txt")" "${signing[@]}" -DSTAGE="$stage" -DFILES="$out/package/files.nsh" -DICON="$out/tutor.ico" \
  -DOUTFILE="$out/calcivo2-$version-setup.exe" "$top/packaging/windows/tutor.nsi"
sign "$out/calcivo2-$version-setup.exe"

# The MSI: the same files, one component each (wixl's own GUID for each, from its path).
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Fragment>'
  echo '<DirectoryRef Id="INSTALLDIR">'
  n=0 comps=()
  tree() {  # DIR (relative to the stage, "." for its top): its files, then its folders
    local d=$1 f
    for f in $(cd "$stage/$d" && find . -maxdepth 1 -type f | sed 's|^\./||' | LC_ALL=C sort); do
      n=$((n + 1)) && comps+=("c$n")
      echo "<Component Id=\"c$n\" Guid=\"*\" Win64=\"yes\"><File Id=\"f$n\" KeyPath=\"yes\" Source=\"calcivo2-$version/$d/$f\"/></Component>"
    done
    for f in $(cd "$stage/$d" && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort); do
      n=$((n + 1))
      echo "<Directory Id=\"d$n\" Name=\"$f\">"
      tree "$d/$f"
      echo '</Directory>'
    done
  }
  tree .
  echo '</DirectoryRef></Fragment><Fragment><ComponentGroup Id="Files">'
  for c in "${comps[@]}"; do echo "<ComponentRef Id=\"$c\"/>"; done
  echo '</ComponentGroup></Fragment></Wix>'
} >"$out/package/files.wxs"
# A product code of its own for each version, the same in every build of it.
product=$(python3 -c 'import sys, uuid; print(uuid.uuid5(uuid.UUID("5a33eea8-7811-4aa9-a15d-d49ea24fdee7"), sys.argv[1]))' "$version")
# wixl takes the files' paths relative to the folder it runs in.
cp "$out/tutor.ico" "$top/packaging/windows/tutor.wxs" "$out/package/"
(cd "$out/package" && wixl -a x64 -D Version="$version" -D ProductCode="$product" -D Icon=tutor.ico \
  -o "$out/calcivo2-$version.msi" tutor.wxs files.wxs)
sign "$out/calcivo2-$version.msi"
echo "Built $out/calcivo2-$version-windows.zip, $out/calcivo2-$version-setup.exe and $out/calcivo2-$version.msi${SIGN_PFX:+, signed}"
