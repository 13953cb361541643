# Sourced by the tests of the Windows program: fresh_wine_prefix WORK empties the folder WORK
# and makes a new 64-bit Wine prefix in WORK/prefix, quiet (no debug lines, no Mono or Gecko
# prompts) and away from any display (the tests start displays of their own), then waits
# until Wine has set it up.
fresh_wine_prefix() {
  rm -rf "$1" && mkdir -p "$1"
  export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  unset DISPLAY WAYLAND_DISPLAY
  wineboot -i >/dev/null 2>&1
  wineserver -w
}
