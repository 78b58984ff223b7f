#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors, and runs every test: the full build under a
# private X display and a private PulseAudio null sink, then the unit tests again under ASan/UBSan.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --werror
"$here/scripts/setup.sh" --werror --sanitize --build-dir "$here/build-asan"

source "$here/scripts/test-env.sh"
start_test_env

status=0
ctest --test-dir "$here/build-asan" -L unit --output-on-failure -j "$(nproc)" || status=1
ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)" || status=1
# A short fixed run of every fuzzer, all at once.
"$here/scripts/fuzz.sh" 30 || status=1
exit $status
