#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and libFuzzer and fuzzes them for the given number of
# CPU seconds in all: fuzz.sh SECONDS [libFuzzer options...]. The section loop gets five sixths
# of them, the catalogue reader the rest, spread over the cores: the section loop runs in
# several processes side by side (each at least 10 s, sharing one corpus) beside the
# catalogue reader's, so a machine with more cores is done sooner; the last of them fuzzes
# folders instead (one job against eight). Exits non-zero on any finding (output or messages
# that differ between the fast and the plain scan or between one job and eight, a crash,
# sanitizer report, leak, timeout or memory limit); the input that caused it is kept under
# $FUZZ_BUILD_DIR/artifacts. The corpora grow in $FUZZ_BUILD_DIR/corpus* from run to run. The
# last line is the verdict: the runs and time of each target and the findings.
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

# run_target NAME LOG SECONDS CORPUS SEEDS [options...]: one libFuzzer process in the
# background, its output in LOG and its status, when it ends, in LOG.status.
run_target() {
  local name=$1 log=$2 time=$3 corpus=$4 seeds=$5; shift 5
  echo "fuzzing $name for $time s (corpus $corpus, log $log)"
  { status=0
    "$build/$name" "$corpus" "$seeds" -max_total_time="$time" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/" "$@" > "$log" 2>&1 < /dev/null || status=$?
    echo "$status" > "$log.status"; } &
}

# The catalogue reader has a core of its own where there is one to spare; where there is not,
# its processes and the section loop's share the cores, and the times make up for it.
cores=$(nproc)
qmSeconds=$(( seconds / 6 > 0 ? seconds / 6 : 1 ))
fdcSeconds=$(( seconds - qmSeconds > 0 ? seconds - qmSeconds : 1 ))
workers=$(( fdcSeconds / 10 > 1 ? fdcSeconds / 10 : 1 ))
if [ "$workers" -lt "$cores" ]; then
  fdcTime=$(( (fdcSeconds + workers - 1) / workers ))
  qmTime=$qmSeconds
else
  workers=$cores
  fdcTime=$(( (seconds + workers - 1) / workers ))
  qmTime=$(( (qmSeconds * (workers + 1) + workers - 1) / workers ))
fi
rm -f "$build"/*.log "$build"/*.log.status
run_target qm_catalogue_fuzzer "$build/qm_catalogue_fuzzer.log" "$qmTime" "$build/corpus-qm" \
  "$build/qm-seeds" -max_len=16384 -timeout=10 -rss_limit_mb=1024 -use_value_profile=1 "$@"
# The run-wide context is carried from input to input, so the memory limit also catches
# anything that piles up over a run.
# Folders take the last of those processes, or, where there is only one, a catalogue
# reader's time beside it.
folderTime=$fdcTime
[ "$workers" -gt 1 ] || folderTime=$qmTime
for worker in $(seq "$workers"); do
  if [ "$worker" -eq "$workers" ] && [ "$workers" -gt 1 ]; then continue; fi
  run_target fdc_rewrite_fuzzer "$build/fdc_rewrite_fuzzer-$worker.log" "$fdcTime" \
    "$build/corpus" "$build/seeds" -dict=fuzz/fdc.dict -max_len=32768 -timeout=10 \
    -rss_limit_mb=1024 "$@"
done
run_target fdc_folder_fuzzer "$build/fdc_folder_fuzzer.log" "$folderTime" \
  "$build/corpus-folder" "$build/folder-seeds" -dict=fuzz/fdc.dict -max_len=65536 \
  -timeout=20 -rss_limit_mb=1024 "$@"
wait

findings=()
summary=()
for name in qm_catalogue_fuzzer fdc_rewrite_fuzzer fdc_folder_fuzzer; do
  runs=0
  processes=0
  for log in "$build/$name".log "$build/$name"-*.log; do
    [ -f "$log" ] || continue
    processes=$((processes + 1))
    status=$(cat "$log.status")
    if [ "$status" -ne 0 ]; then
      tail -n 80 "$log"
      echo "fuzzing $name found a fault (status $status, log $log)"
      findings+=("$name (status $status)")
    else
      grep -E '^(Done|stat::)' "$log" | sed "s|^|$(basename "$log" .log): |"
    fi
    done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    runs=$((runs + ${done:-0}))
  done
  time=$qmTime
  [ "$name" = qm_catalogue_fuzzer ] || time=$fdcTime
  [ "$name" != fdc_folder_fuzzer ] || time=$folderTime
  summary+=("$name $runs runs in $processes × $time s")
done
list=$(printf '%s, ' "${summary[@]}")
if [ ${#findings[@]} -eq 0 ]; then
  echo "fuzzing: no finding (${list%, })"
else
  echo "fuzzing: FOUND ${#findings[@]}: ${findings[*]} (${list%, }); the inputs are in" \
       "$build/artifacts"
  exit 1
fi
