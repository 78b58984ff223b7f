#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors, and runs every test under a private X
# display and a private PulseAudio null sink: all of them under ASan/UBSan, all of them in the
# normal build, the sound device tests under ThreadSanitizer, then a short run of every fuzzer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --werror
"$here/scripts/setup.sh" --werror --sanitize --build-dir "$here/build-asan"
cmake -S "$here" -B "$here/build-tsan" -G Ninja -DVESK_WERROR=ON -DVESK_TSAN=ON \
  -DVESK_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build-tsan" -j "$(nproc)" --target platform_audio_test

source "$here/scripts/test-env.sh"
start_test_env

# Leaks and races inside the system libraries only; each is explained in its file.
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp"
tsan_options="suppressions=$here/tests/sanitizers/tsan.supp"

status=0
ctest --test-dir "$here/build-asan" --output-on-failure -j "$(nproc)" || status=1
ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)" || status=1
(cd "$here/build-tsan/bin" &&
  TSAN_OPTIONS="$tsan_options" ./platform_audio_test --gtest_filter=-NoSoundServer.*) || status=1
# A short fixed run of every fuzzer, all at once.
"$here/scripts/fuzz.sh" 30 || status=1
exit $status
