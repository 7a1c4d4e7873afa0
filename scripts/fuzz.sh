#!/usr/bin/env bash
# Builds the fuzz target with clang++ and libFuzzer and runs it for the given number of
# seconds: fuzz.sh SECONDS [libFuzzer options...]. Exits non-zero on any finding (output or
# messages that differ between the fast and the plain scan, a crash, sanitizer report, leak,
# timeout or memory limit); the input that caused it is kept under $FUZZ_BUILD_DIR/artifacts.
# The corpus grows in $FUZZ_BUILD_DIR/corpus from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz.sh SECONDS [libFuzzer options...]}
shift
build=${FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/install-deps.sh clang libclang-rt-14-dev cmake ninja-build
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -rf "$build/seeds" && bash fuzz/make-corpus.sh "$build/seeds" >/dev/null
mkdir -p "$build/corpus" "$build/artifacts"
log=$build/fuzz.log
echo "fuzzing for $seconds s (corpus $build/corpus, log $log)"
# The run-wide context is carried from input to input, so the memory limit also catches
# anything that piles up over a run.
status=0
"$build/fdc_rewrite_fuzzer" "$build/corpus" "$build/seeds" \
  -dict=fuzz/fdc.dict -max_len=32768 -timeout=10 -rss_limit_mb=1024 \
  -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$@" \
  > "$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 80 "$log"
  echo "fuzzing found a fault (status $status); the input is in $build/artifacts"
  exit "$status"
fi
grep -E '^(Done|stat::)' "$log"
