# Sourced by the tests that hold another build of the program against this one (Windows
# under Wine, arm64 under qemu): scenario_run SRC DIR NAME PROGRAM... runs the scenario NAME
# of SRC/tests/scenarios with PROGRAM (its words, e.g. wine tutor.exe) in the fresh folder
# DIR, with a final screenshot (end.png) and a recording (sound.wav) beside the screenshots
# its key script takes; its output and error output go to DIR/stdout and DIR/stderr, its
# exit status to the end of DIR/stdout. Two builds' folders of one scenario must be equal.
scenario_run() {
  local src=$1 dir=$2 name=$3 args=()
  shift 3
  [ -f "$src/tests/scenarios/$name.args" ] && read -r -a args <"$src/tests/scenarios/$name.args"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && "$@" --headless --seed 1 --data "$src/assets" \
    --keys-file "$src/tests/scenarios/$name.keys" --screenshot end.png --wav sound.wav \
    "${args[@]}" >stdout 2>stderr)
  echo "exit $?" >>"$dir/stdout"
}
