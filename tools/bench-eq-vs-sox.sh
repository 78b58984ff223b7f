#!/usr/bin/env bash
# Times vesk-eq (one thread) against sox's 512-tap fir effect on one core, on the same 10-minute
# stereo WAV, and prints both times and their ratio.
# Usage: tools/bench-eq-vs-sox.sh [BUILD_DIR]   (default: build)
# The target is a ratio of at most 1.5 (vesk-eq's time over sox's).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
eqtool=$build/bin/vesk-eq
for tool in sox taskset; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done
[ -x "$eqtool" ] || { echo "bench: $eqtool not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -b 16 -c 2 "$work/in.wav" synth 600 pinknoise synth 600 sine mix 100-8000 \
  gain -n -6
# A 512-tap response for sox: any coefficients do, sox's cost does not depend on them.
awk 'BEGIN { srand(1); for (i = 0; i < 512; i++) printf "%.6f ", (rand() - 0.5) / 50; print "" }' \
  >"$work/coefs.txt"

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

cd "$work"
bands=6,-3,0,2.5,-12,0,4,0,-6,0,3,0,-20,8,0
vesk=$(seconds taskset -c 0 "$eqtool" in.wav -o vesk.wav --bands "$bands" --threads 1 --quiet)
sx=$(seconds taskset -c 0 sox in.wav sox.wav fir coefs.txt)
ratio=$(awk -v a="$vesk" -v b="$sx" 'BEGIN { print a / b }')
printf 'vesk-eq (1 thread): %s s\nsox fir (512 taps): %s s\nratio: %.2f (target at most 1.50)\n' \
  "$vesk" "$sx" "$ratio"
