#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and libFuzzer and runs them for the given number of
# seconds of fuzzing in all: fuzz.sh SECONDS [libFuzzer options...]. The section loop gets five
# sixths of the time, the catalogue reader the rest; with more than one core the two run side
# by side. Exits non-zero on any finding (output or messages that differ between the fast and
# the plain scan, a crash, sanitizer report, leak, timeout or memory limit); the input that
# caused it is kept under $FUZZ_BUILD_DIR/artifacts. The corpora grow in
# $FUZZ_BUILD_DIR/corpus* from run to run. The last line is the verdict: the runs and time of
# each target and the findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz.sh SECONDS [libFuzzer options...]}
shift
build=${FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/install-deps.sh clang libclang-rt-14-dev cmake ninja-build qt6-l10n-tools
# Optimised as fuzzing builds usually are: a little, with line tables for the reports.
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
rm -rf "$build/seeds" && bash fuzz/make-corpus.sh "$build/seeds" >/dev/null
# The catalogue reader starts from the catalogues lrelease makes, plain and compressed.
rm -rf "$build/qm-seeds" && mkdir -p "$build/qm-seeds"
for ts in driver/*.ts tests/catalogue/*.ts; do
  name=$(basename "$ts" .ts)
  /usr/lib/qt6/bin/lrelease -silent "$ts" -qm "$build/qm-seeds/$name.qm"
  /usr/lib/qt6/bin/lrelease -silent -compress "$ts" -qm "$build/qm-seeds/$name-compressed.qm"
done
mkdir -p "$build/corpus" "$build/corpus-qm" "$build/artifacts"

# run_target NAME SECONDS CORPUS SEEDS [options...]: one libFuzzer run, its log in
# $build/NAME.log; its status in $build/NAME.status.
run_target() {
  local name=$1 time=$2 corpus=$3 seeds=$4; shift 4
  local status=0
  echo "fuzzing $name for $time s (corpus $corpus, log $build/$name.log)"
  "$build/$name" "$corpus" "$seeds" -max_total_time="$time" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$@" > "$build/$name.log" 2>&1 < /dev/null ||
    status=$?
  echo "$status" > "$build/$name.status"
}

qmSeconds=$(( seconds / 6 > 0 ? seconds / 6 : 1 ))
fdcSeconds=$(( seconds - qmSeconds > 0 ? seconds - qmSeconds : 1 ))
targets=(qm_catalogue_fuzzer fdc_rewrite_fuzzer)
rm -f "$build"/*.status
run_target qm_catalogue_fuzzer "$qmSeconds" "$build/corpus-qm" "$build/qm-seeds" \
  -max_len=16384 -timeout=10 -rss_limit_mb=1024 -use_value_profile=1 "$@" &
[ "$(nproc)" -gt 1 ] || wait
# The run-wide context is carried from input to input, so the memory limit also catches
# anything that piles up over a run.
run_target fdc_rewrite_fuzzer "$fdcSeconds" "$build/corpus" "$build/seeds" \
  -dict=fuzz/fdc.dict -max_len=32768 -timeout=10 -rss_limit_mb=1024 "$@" &
wait

findings=()
summary=()
for name in "${targets[@]}"; do
  log=$build/$name.log
  status=$(cat "$build/$name.status")
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$log"
    echo "fuzzing $name found a fault (status $status); the input is in $build/artifacts"
    findings+=("$name (status $status)")
  else
    grep -E '^(Done|stat::)' "$log" | sed "s/^/$name: /"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  summary+=("$name ${runs:-?} runs in ${time:-?} s")
done
list=$(printf '%s, ' "${summary[@]}")
if [ ${#findings[@]} -eq 0 ]; then
  echo "fuzzing: no finding (${list%, })"
else
  echo "fuzzing: FOUND ${#findings[@]}: ${findings[*]} (${list%, }); the inputs are in" \
       "$build/artifacts"
  exit 1
fi
