#!/usr/bin/env bash
# The long runs: looped playback with moving curves and a recording of live input, each in the
# real editor on a display and a sound server of its own, side by side, for SECONDS (an hour
# unless given). Each prints its refill, memory and gap figures; logs go to LOGDIR.
# Usage: scripts/soak.sh [SECONDS] [LOGDIR]   (after scripts/setup.sh has built the editor)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
logs=${2:-$here/build/soak}
test_binary=$here/build/bin/audio_e2e_test
[ -x "$test_binary" ] || { echo "soak: build first (scripts/setup.sh)" >&2; exit 2; }
mkdir -p "$logs"
# A copy, so that a rebuild while the runs go on does not replace the program under them.
cp "$test_binary" "$logs/audio_e2e_test"

run() {
  local name=$1 filter=$2
  (
    source "$here/scripts/test-env.sh"
    start_test_env || exit 1
    cd "$here/build/bin"
    VESK_SOAK_SECONDS=$seconds "$logs/audio_e2e_test" --gtest_filter="$filter"
  ) >"$logs/$name.log" 2>&1
}

run playback 'LongRunEditor.LoopedPlayback*' &
playback=$!
run recording 'LongRecording.*' &
recording=$!
status=0
wait "$playback" || status=1
wait "$recording" || status=1
for name in playback recording; do
  echo "== $name"
  grep -vE '^\s+[0-9.]+ s\s+[0-9]+ KB$' "$logs/$name.log" | tail -n 12
done
exit "$status"
