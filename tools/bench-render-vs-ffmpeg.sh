#!/usr/bin/env bash
# Times vesk-render against ffmpeg's sofalizer filter (type=freq, one thread) on the same
# 10-minute stereo WAV and the same KEMAR measurements, side by side in one run, and prints the
# times and the ratios:
#   vesk-render --threads 1   pinned to the same core as ffmpeg   target: at most 0.45
#   vesk-render               on every core                       target: at most 0.10
# With --memory it also renders a 1-hour stereo WAV and reports vesk-render's peak resident
# memory (/usr/bin/time -v) against the size of the decoded input (target: at most 64 MB more).
# Usage: tools/bench-render-vs-ffmpeg.sh [--memory] [BUILD_DIR]   (default: build)
# The runs alternate (ffmpeg, one thread, all threads) and the best of five of each counts, so
# that a burst of load from elsewhere hits all three alike.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
memory=0
if [ "${1:-}" = "--memory" ]; then memory=1; shift; fi
build=${1:-$here/build}
render=$build/bin/vesk-render
sofa=/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa
for tool in sox ffmpeg taskset; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done
[ -x "$render" ] || { echo "bench: $render not built" >&2; exit 1; }
[ -f "$build/bin/hrtf/head01.bir" ] || { echo "bench: $build/bin/hrtf/head01.bir not built" >&2; exit 1; }
[ "$memory" = 0 ] || [ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Ten minutes of pink noise with a slow sweep on top: broadband, and not silent anywhere.
sox -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 600 pinknoise synth 600 sine mix 100-8000 \
  gain -n -6

# The last core: the one least likely to be busy with the desktop or a build started first.
core=$(( $(nproc) - 1 ))

elapsed() { # command... -> elapsed wall seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

# vesk-render finds its HRTF set beside the executable; run it from the work folder.
cd "$work"
ff='' one='' all=''
for _ in 1 2 3 4 5; do
  ff=$(min "$ff" "$(elapsed taskset -c "$core" ffmpeg -nostdin -y -threads 1 -filter_threads 1 \
    -i in.wav -af "sofalizer=sofa=$sofa:type=freq" ffmpeg.wav)")
  one=$(min "$one" "$(elapsed taskset -c "$core" "$render" in.wav -o one.wav --quiet --threads 1)")
  all=$(min "$all" "$(elapsed "$render" in.wav -o all.wav --quiet)")
done
cmp -s one.wav all.wav || { echo "bench: one thread and all threads wrote different files" >&2; exit 1; }
printf 'ffmpeg sofalizer (type=freq, one thread): %s s\n' "$ff"
printf 'vesk-render --threads 1:                  %s s   ratio %.3f (target at most 0.45)\n' \
  "$one" "$(awk -v a="$one" -v b="$ff" 'BEGIN { print a / b }')"
printf 'vesk-render on %2d threads:                %s s   ratio %.3f (target at most 0.10)\n' \
  "$(nproc)" "$all" "$(awk -v a="$all" -v b="$ff" 'BEGIN { print a / b }')"

if [ "$memory" = 1 ]; then
  rm -f ffmpeg.wav one.wav all.wav
  sox -n -r 44100 -b 16 -c 2 long.wav synth 3600 pinknoise gain -n -6
  /usr/bin/time -v "$render" long.wav -o long-out.wav --quiet 2>time.txt
  peak=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' time.txt)
  input=$(( ($(stat -c %s long.wav) - 44) / 1024 ))
  printf '1-hour render: peak %d MB, decoded input %d MB, %d MB over it (target at most 64)\n' \
    $(( peak / 1024 )) $(( input / 1024 )) $(( (peak - input) / 1024 ))
fi
