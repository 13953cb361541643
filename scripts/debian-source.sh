#!/usr/bin/env bash
# Fetches Debian's source packages with apt and unpacks each, as Debian builds it (its
# patches applied), into DIR/SOURCE:
#
#   scripts/debian-source.sh DIR SOURCE[:DEV-PACKAGE] ...
#
# With a DEV-PACKAGE that is installed, the source of the installed version is taken (so a
# cross build compiles what the native build links); otherwise the archive's newest.
# A source already unpacked (DIR/SOURCE/.debian-source names its .dsc) is kept. The
# entries of the Debian archive this machine's apt uses (signed with Debian's archive key)
# become deb-src entries of a private list under DIR: apt checks the index against the
# archive's signature and the files against the index; the system's apt is not touched.
# Needs dpkg-dev (dpkg-source), xz-utils and debian-archive-keyring.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 DIR SOURCE[:DEV-PACKAGE] ..." >&2; exit 2; }
dir=$1
shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
wanted=()
for item in "$@"; do
  [ -f "$dir/${item%%:*}/.debian-source" ] || wanted+=("$item")
done
[ ${#wanted[@]} -gt 0 ] || exit 0

apt_dir="$dir/.apt"
rm -rf "$apt_dir" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -q 'debian-archive-keyring' "$f" &&
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && grep -E '^deb[[:space:]]' "$f" | grep -v 'deb-src' | sed 's/^deb[[:space:]]/deb-src /' \
    >>"$apt_dir/parts/system.list"
done
apt_opts=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
apt-get "${apt_opts[@]}" update >/dev/null || true  # a third-party entry may have no sources

for item in "${wanted[@]}"; do
  src=${item%%:*}
  dev=""
  [ "$item" != "$src" ] && dev=${item#*:}
  get="$apt_dir/get-$src"
  mkdir -p "$get"
  fetch() {
    (cd "$get" && apt-get "${apt_opts[@]}" source --download-only "$1" 2>&1 |
      grep -v 'unsandboxed as root') >/dev/null || true
  }
  # The installed version first, then the archive's, newest first (a mirror may lack the
  # files of one of them).
  native=""
  [ -n "$dev" ] && native=$(dpkg-query -W -f='${Version}' "$dev" 2>/dev/null || true)
  versions=$(apt-cache "${apt_opts[@]}" showsrc "$src" 2>/dev/null | sed -n 's/^Version: //p' |
    sort -r -V | uniq)
  for v in $native $versions; do
    rm -f "$get"/*
    fetch "$src=$v"
    ls "$get/${src}_$(echo "${v#*:}")".dsc >/dev/null 2>&1 && break
  done
  dsc=$(cd "$get" && ls "${src}"_*.dsc 2>/dev/null | head -n1)
  [ -n "$dsc" ] || { echo "$0: could not fetch Debian's source of $src" >&2; exit 1; }
  # apt checked the files against the signed index; dpkg-source checks them against the
  # .dsc again (the .dsc's own signature is not needed: its key need not be here).
  (cd "$get" && dpkg-source -q -x "$dsc" tree >/dev/null 2>&1) ||
    { echo "$0: could not unpack $dsc" >&2; exit 1; }
  rm -rf "$dir/$src.new" && mv "$get/tree" "$dir/$src.new"
  echo "$dsc" >"$dir/$src.new/.debian-source"
  rm -rf "$dir/$src" && mv "$dir/$src.new" "$dir/$src"
  echo "Debian's source $dsc is in $dir/$src"
done
rm -rf "$apt_dir"
