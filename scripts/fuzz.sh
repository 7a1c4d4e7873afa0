#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and libFuzzer and runs them for the given number of
# seconds in all: fuzz.sh SECONDS [libFuzzer options...]. The section loop gets half of the
# time, folders converted with one job and with eight a third, the catalogue reader the
# rest. Exits non-zero on any finding (output or messages that differ between the fast and
# the plain scan or between one job and eight, a crash, sanitizer report, leak, timeout or
# memory limit); the input that caused it is kept under $FUZZ_BUILD_DIR/artifacts.
# The corpora grow in $FUZZ_BUILD_DIR/corpus* from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz.sh SECONDS [libFuzzer options...]}
shift
build=${FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/install-deps.sh clang libclang-rt-14-dev cmake ninja-build qt6-l10n-tools
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
rm -rf "$build/seeds" "$build/folder-seeds"
bash fuzz/make-corpus.sh "$build/seeds" "$build/folder-seeds" >/dev/null
# The catalogue reader starts from the catalogues lrelease makes, plain and compressed.
rm -rf "$build/qm-seeds" && mkdir -p "$build/qm-seeds"
for ts in driver/*.ts tests/catalogue/*.ts; do
  name=$(basename "$ts" .ts)
  /usr/lib/qt6/bin/lrelease -silent "$ts" -qm "$build/qm-seeds/$name.qm"
  /usr/lib/qt6/bin/lrelease -silent -compress "$ts" -qm "$build/qm-seeds/$name-compressed.qm"
done
mkdir -p "$build/corpus" "$build/corpus-qm" "$build/corpus-folder" "$build/artifacts"

# run_target NAME SECONDS CORPUS SEEDS [options...]: one libFuzzer run, its log in
# $build/NAME.log; on a finding, the log's end and the status.
run_target() {
  local name=$1 time=$2 corpus=$3 seeds=$4; shift 4
  local log=$build/$name.log status=0
  echo "fuzzing $name for $time s (corpus $corpus, log $log)"
  "$build/$name" "$corpus" "$seeds" -max_total_time="$time" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$@" > "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$log"
    echo "fuzzing $name found a fault (status $status); the input is in $build/artifacts"
    exit "$status"
  fi
  grep -E '^(Done|stat::)' "$log"
}

qmSeconds=$(( seconds / 6 > 0 ? seconds / 6 : 1 ))
folderSeconds=$(( seconds / 3 > 0 ? seconds / 3 : 1 ))
fdcSeconds=$(( seconds - qmSeconds - folderSeconds ))
fdcSeconds=$(( fdcSeconds > 0 ? fdcSeconds : 1 ))
run_target qm_catalogue_fuzzer "$qmSeconds" "$build/corpus-qm" "$build/qm-seeds" \
  -max_len=16384 -timeout=10 -rss_limit_mb=1024 -use_value_profile=1 "$@"
# The run-wide context is carried from input to input, so the memory limit also catches
# anything that piles up over a run.
run_target fdc_rewrite_fuzzer "$fdcSeconds" "$build/corpus" "$build/seeds" \
  -dict=fuzz/fdc.dict -max_len=32768 -timeout=10 -rss_limit_mb=1024 "$@"
# Folders: the workers' threads and the carried fields from file to file.
run_target fdc_folder_fuzzer "$folderSeconds" "$build/corpus-folder" "$build/folder-seeds" \
  -dict=fuzz/fdc.dict -max_len=65536 -timeout=20 -rss_limit_mb=1024 "$@"
