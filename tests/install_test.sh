#!/usr/bin/env bash
# The installed program: `cmake --install` into a fresh prefix, and the Debian package
# unpacked into a fresh folder; each started from another directory, headless, to the
# main menu, finding its pictures by itself. (Enter and 2 answer the title prompt and the
# spoken-feedback question.)
#   install_test.sh BUILD_DIR
set -u
build=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

check_tree() {  # check_tree ROOT_WITH_PREFIX LABEL
  local root=$1 label=$2
  for f in games/tutor share/games/tutor/pc1.dat share/games/tutor/pc36.dat \
           share/applications/org.kvo.Tutor.desktop share/metainfo/org.kvo.Tutor.metainfo.xml \
           share/man/man6/tutor.6.gz share/doc/tutor/changelog.gz \
           share/icons/hicolor/48x48/apps/org.kvo.Tutor.png \
           share/icons/hicolor/256x256/apps/org.kvo.Tutor.png share/doc/tutor/nukedopl/nukedopl.c \
           share/doc/tutor/nukedopl/COPYING; do
    [ -e "$root/$f" ] || { echo "FAIL ($label): $f is not installed"; fail=1; }
  done
  mkdir -p "$tmp/elsewhere"
  (cd "$tmp/elsewhere" && "$root/games/tutor" --headless --keys "Enter 2 Esc Esc" \
     --trace "$tmp/trace-$label" >/dev/null 2>&1)
  local rc=$?
  [ $rc = 0 ] || { echo "FAIL ($label): exit status $rc"; fail=1; }
  grep -q ' text 10 100 15 8x8 2 "<1> ' "$tmp/trace-$label" ||
    { echo "FAIL ($label): no main menu"; fail=1; }
  if grep -q ' open "pc' "$tmp/trace-$label" && grep -q ' open "pc[0-9]*.dat" fail' "$tmp/trace-$label"; then
    echo "FAIL ($label): the pictures were not found"; fail=1
  fi
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
check_tree "$tmp/prefix" install

if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  (cd "$build" && cpack -G DEB -B "$tmp/deb" >/dev/null 2>&1) || { echo "FAIL: cpack"; exit 1; }
  deb=$(ls "$tmp"/deb/*.deb | head -n 1)
  dpkg-deb --info "$deb" | grep -q 'Depends:.*libsdl2' || { echo "FAIL: the package has no library dependencies"; fail=1; }
  dpkg-deb -x "$deb" "$tmp/root"
  check_tree "$tmp/root/usr" deb
else
  echo "(no dpkg-dev: the Debian package is not checked)"
fi
[ $fail = 0 ] && echo "installation: all checks passed"
exit $fail
