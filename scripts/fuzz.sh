#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan, UBSan) into build-fuzz/ and runs each of them for
# SECONDS (default 600), in parallel, from the seed corpora kept in tests/fuzz. Prints the
# executions and findings of every harness; exits 1 when any harness found something.
# Usage: scripts/fuzz.sh [SECONDS]
# (FUZZ_JOBS: harnesses at once, default all; FUZZ_BUILD_DIR: default build-fuzz)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}

cmake -S "$here" -B "$build" -G Ninja -DVESK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${BUILD_JOBS:-6}"

mkdir -p "$build/corpus" "$build/findings" "$build/logs"
# The sanitizer run's suppressions: memory the system libraries lose, never the program's own.
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
harnesses=()
for src in "$here"/tests/fuzz/*/*_fuzzer.cpp; do harnesses+=("$src"); done
jobs=${FUZZ_JOBS:-${#harnesses[@]}}

run_one() {
  local src=$1 name area dict=()
  name=$(basename "$src" .cpp)
  area=$(dirname "$src")
  [ -f "$area/$name.dict" ] && dict=(-dict="$area/$name.dict")
  mkdir -p "$build/corpus/$name" "$area/corpus/$name"
  # The first corpus folder takes what the run learns; the seeds in the tree stay as they are.
  "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "${dict[@]}" \
    "$build/corpus/$name" "$area/corpus/$name" >"$build/logs/$name.log" 2>&1 || true
}

running=0
for src in "${harnesses[@]}"; do
  run_one "$src" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-24s %14s %10s %8s\n' harness executions corpus findings
for src in "${harnesses[@]}"; do
  name=$(basename "$src" .cpp)
  log="$build/logs/$name.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  units=$(ls "$build/corpus/$name" | wc -l)
  found=$(find "$build/findings" -name "$name-*" | wc -l)
  # A harness that died before its statistics (a crash in a seed, a failed start) counts too.
  if [ -z "$execs" ]; then execs="?"; [ "$found" -eq 0 ] && found=1; fi
  printf '%-24s %14s %10s %8s\n' "$name" "$execs" "$units" "$found"
  if [ "$found" -ne 0 ]; then
    status=1
    echo "--- $log:"
    grep -m 20 -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" || tail -20 "$log"
  fi
done
exit $status
