#!/usr/bin/env bash
# scripts/sign-windows.sh with a throw-away certificate made here (self-signed, for code
# signing), on a copy of the Windows build's folder:
#   windows_sign_test.sh SOURCE_DIR WIN_DIR
# The four programs shipped are signed and their signatures verify with osslsigncode,
# against this certificate as the root: tutor.exe (as packed), the setup program, the MSI,
# and the uninstaller the setup program writes when it installs (under Wine). Without
# the certificate as the root, the check fails on the chain alone: the digest matches.
# Exit status 77 when Wine, osslsigncode, openssl or the Windows build is missing.
set -u
src=$(realpath "$1") win=$(realpath -m "$2")
for t in wine osslsigncode openssl makensis wixl; do
  command -v $t >/dev/null || { echo "SKIP: no $t"; exit 77; }
done
[ -f "$win/tutor.exe" ] && [ -f "$win/version.txt" ] || { echo "SKIP: no Windows build in $win"; exit 77; }
version=$(cat "$win/version.txt")
work="$win/wine-sign"
. "$(dirname "$0")/wine_prefix.sh"
fresh_wine_prefix "$work"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# What the packing reads, copied: the build's own folder is left as it is.
copy="$work/win"
mkdir -p "$copy"
(cd "$win" && cp --parents tutor.exe version.txt year.txt tutor.ico debian/adplug/.debian-source \
  debian/libsdl2/LICENSE.txt debian/libpng1.6/LICENSE "$copy/")
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Calcivo 2 test signer" -addext "extendedKeyUsage=codeSigning" \
  -addext "keyUsage=digitalSignature" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
  -passout pass:throwaway
SIGN_PASS=throwaway "$src/scripts/sign-windows.sh" "$work/cert.pfx" "$copy" >"$work/sign.log" 2>&1 ||
  { bad "sign-windows.sh failed:"; tail -n 5 "$work/sign.log"; }

setup="$copy/calcivo2-$version-setup.exe"
wine "$setup" /S '/D=C:\Signed' >/dev/null 2>&1
wineserver -w
for f in "$copy/package/calcivo2-$version/tutor.exe" "$setup" "$copy/calcivo2-$version.msi" \
         "$WINEPREFIX/drive_c/Signed/uninstall.exe" "$WINEPREFIX/drive_c/Signed/tutor.exe"; do
  name=${f#"$work/"}
  [ -f "$f" ] || { bad "no $name"; continue; }
  osslsigncode verify -CAfile "$work/cert.pem" -in "$f" >"$work/verify.log" 2>&1 ||
    bad "$name: the signature does not verify: $(grep -m1 -i 'fail\|error' "$work/verify.log")"
  grep -q 'Calcivo 2 test signer' "$work/verify.log" || bad "$name: not signed by the test certificate"
  # Without the root: only the chain fails (a self-signed certificate), the file is as it
  # was signed (a program's digest, an MSI's signed streams).
  osslsigncode verify -in "$f" >"$work/untrusted.log" 2>&1
  grep -q 'Verify error: self-signed certificate' "$work/untrusted.log" ||
    bad "$name: without the root, not failed on the self-signed certificate"
  digest='\(message digest\|DigitalSignature\) *: *'
  cur=$(sed -n "s/^Current $digest//p" "$work/untrusted.log" | head -n 1)
  calc=$(sed -n "s/^Calculated $digest//p" "$work/untrusted.log" | head -n 1)
  [ -n "$cur" ] && [ "$cur" = "$calc" ] || bad "$name: the digest does not match ($cur, $calc)"
done
unzip -p "$copy/calcivo2-$version-windows.zip" "calcivo2-$version/tutor.exe" >"$work/zipped.exe"
cmp -s "$work/zipped.exe" "$copy/package/calcivo2-$version/tutor.exe" || bad "the zip's tutor.exe is not the signed one"
wineserver -k 2>/dev/null
[ $fail = 0 ] && echo "windows_sign: tutor.exe, the setup program, its uninstaller and the MSI are signed and verify"
exit $fail
