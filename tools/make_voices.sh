#!/usr/bin/env bash
# Makes the two spoken feedback words as Creative Voice Files (8-bit unsigned, mono):
#   assets/tov.voc   the word "tov"   (good)
#   assets/taut.voc  the word "ta'ut" (mistake)
# spoken by espeak-ng's Hebrew voice and written by sox.
#   tools/make_voices.sh [OUT_DIR]     (default: assets beside this folder)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/assets}
for tool in espeak-ng sox; do
  command -v "$tool" >/dev/null || { echo "make_voices: $tool is missing (apt-get install $tool)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The words are written with their vowel points, so that the voice reads them right.
speak() {  # NAME TEXT
  espeak-ng -v he -s 130 -p 55 -a 160 -w "$tmp/$1.wav" "$2"
  # Silence trimmed at both ends, a low rumble filtered out, the level brought to -1 dB,
  # 50 ms of quiet at the end, then 8-bit samples at 22050 Hz.
  sox "$tmp/$1.wav" -r 22050 -c 1 -b 8 -e unsigned-integer "$out/$1.voc" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse gain -6 highpass 80 norm -1 pad 0 0.05
  echo "$out/$1.voc: $(sox "$out/$1.voc" -n stat 2>&1 | awk '/^Length/ {print $3}') s"
}
speak tov "טוֹב"
speak taut "טָעוּת"
