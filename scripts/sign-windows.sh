#!/usr/bin/env bash
# Signs the Windows programs for shipping with a code-signing certificate (Authenticode,
# with Debian's osslsigncode):
#
#   scripts/sign-windows.sh CERT.pfx [WIN_DIR]
#
# packs WIN_DIR (build-win/ by default, built by scripts/build-windows.sh) again with
# tutor.exe, the uninstaller, the setup program and the MSI signed (the zip, the setup
# program and the MSI then hold the signed tutor.exe), and shows each signature's check.
# SIGN_PASS gives the certificate's password (none when unset); SIGN_TIMESTAMP a
# time-stamping server's address, so that the signatures outlive the certificate.
#
#   scripts/sign-windows.sh --file FILE
#
# signs one file in place with the certificate SIGN_PFX names (what the packing does).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
command -v osslsigncode >/dev/null || "$top/scripts/deps.sh" windows
if [ "${1:-}" = --file ]; then
  args=(sign -pkcs12 "$SIGN_PFX" -n "Calcivo 2" -h sha256)
  [ -z "${SIGN_PASS:-}" ] || args+=(-pass "$SIGN_PASS")
  [ -z "${SIGN_TIMESTAMP:-}" ] || args+=(-ts "$SIGN_TIMESTAMP")
  osslsigncode "${args[@]}" -in "$2" -out "$2.signing" >/dev/null
  mv -f "$2.signing" "$2"
  exit 0
fi
[ $# -ge 1 ] && [ -f "$1" ] || { echo "usage: $0 CERT.pfx [WIN_DIR]" >&2; exit 2; }
SIGN_PFX=$(realpath "$1")
export SIGN_PFX
win=$(realpath "${2:-$top/build-win}")
"$top/scripts/package-windows.sh" "$win"
version=$(cat "$win/version.txt")
for f in "$win/package/calcivo2-$version/tutor.exe" "$win/calcivo2-$version-setup.exe" \
         "$win/calcivo2-$version.msi"; do
  echo "== $f"
  # A certificate of a root Windows does not trust (a test's) fails the check of the chain
  # only: its line says so.
  osslsigncode verify -in "$f" 2>&1 | grep -E '^(Signer|Current message digest|Calculated message digest|Signature verification)' || true
done
