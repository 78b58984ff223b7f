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

# Leaks and races inside the system libraries only; each is explained in its file.
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp"
tsan_options="suppressions=$here/tests/sanitizers/tsan.supp"

status=0
jobs=$(( $(nproc) > 3 ? $(nproc) / 2 : 2 ))
# The sanitizer run and the normal run at the same time, each with its own display and sound
# server: most of their time goes into waiting for the display or the sink, taken in turn.
# A test that fails under the load alone (a real-time deadline missed under the sanitizers'
# slowdown, or beside the other run) gets one more try. (An error that shows only now and then
# could pass the second try; its report stays in the log.)
# Each run has three desktops (display, window manager, sound server), so that three of its
# window and sound tests run side by side.
export VESK_DESKTOPS=${VESK_DESKTOPS:-3}
(start_test_env
 ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs" --repeat until-pass:2) \
  >"$here/build-asan/ctest.log" 2>&1 &
asan=$!
(start_test_env
 ctest --test-dir "$here/build" --output-on-failure -j "$jobs" --repeat until-pass:2) 2>&1 |
  tee "$here/build/ctest.log" || status=1
wait "$asan" || status=1
echo "--- under ASan/UBSan:"
cat "$here/build-asan/ctest.log"
# CTest prints a retried test's second run indented, without the running count: a test that
# passed there failed its first run, which is a fault to find, not noise.
for run in build build-asan; do
  retried=$(grep -E '^ +Test +#[0-9]+: .*Passed' "$here/$run/ctest.log" |
            sed -E 's/^ +Test +#[0-9]+: ([^ ]+).*/\1/' || true)
  if [ -n "$retried" ]; then
    echo "--- passed only on their retry ($run):"
    echo "$retried" | sed 's/^/  /'
  else
    echo "--- passed only on their retry ($run): none"
  fi
done
# ThreadSanitizer is here for races: its report ends the run with 66. The sound tests' own
# sample-exact checks may miss a deadline under its slowdown; the two runs above hold them.
tsan=0
(VESK_DESKTOPS=1 start_test_env
 cd "$here/build-tsan/bin"
 TSAN_OPTIONS="$tsan_options exitcode=66" ./platform_audio_test --gtest_filter=-NoSoundServer.*) ||
  tsan=$?
if [ "$tsan" -eq 66 ]; then
  status=1
elif [ "$tsan" -ne 0 ]; then
  echo "note: a sound device test missed a deadline under ThreadSanitizer (no race reported)"
fi
# A short fixed run of every fuzzer, all at once.
"$here/scripts/fuzz.sh" 30 || status=1
exit $status
