#!/usr/bin/env bash
# Times vesk-render against ffmpeg's sofalizer filter on one core, on the same 10-minute stereo
# WAV and the same KEMAR measurements, and prints both times and their ratio.
# Usage: tools/bench-render-vs-ffmpeg.sh [BUILD_DIR]   (default: build)
# The target is a ratio of at most 0.6 (vesk-render's time over ffmpeg's).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
render=$build/bin/vesk-render
sofa=/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa
for tool in sox ffmpeg taskset; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done
[ -x "$render" ] || { echo "bench: $render not built" >&2; exit 1; }
[ -f "$build/bin/hrtf/head01.bir" ] || { echo "bench: $build/bin/hrtf/head01.bir not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Ten minutes of pink noise with a slow sweep on top: broadband, and not silent anywhere.
sox -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 600 pinknoise synth 600 sine mix 100-8000 \
  gain -n -6

seconds() { # command... -> elapsed wall seconds, best of three
  local best=
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    local t
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%.3f' "$best"
}

# vesk-render finds its HRTF set beside the executable; run it from the work folder.
cd "$work"
vesk=$(seconds taskset -c 0 "$render" in.wav -o vesk.wav --quiet)
ff=$(seconds taskset -c 0 ffmpeg -nostdin -y -threads 1 -filter_threads 1 -i in.wav \
  -af "sofalizer=sofa=$sofa:type=freq" ffmpeg.wav)
ratio=$(awk -v a="$vesk" -v b="$ff" 'BEGIN { print a / b }')
printf 'vesk-render: %s s\nffmpeg sofalizer (type=freq): %s s\nratio: %.2f (target at most 0.60)\n' \
  "$vesk" "$ff" "$ratio"
