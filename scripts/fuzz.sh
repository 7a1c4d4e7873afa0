#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and libFuzzer and fuzzes them for the given number of
# CPU seconds in all: fuzz.sh SECONDS [libFuzzer options...]. The section loop gets five sixths
# of them, the catalogue reader the rest, spread over the cores: the section loop runs in
# several processes side by side (each at least 10 s, sharing one corpus) beside the
# catalogue reader's, so a machine with more cores is done sooner; the last of them fuzzes
# folders instead (one job against eight). Exits non-zero on any finding (output or messages
# that differ between the fast and the plain scan or between one job and eight, a crash,
# sanitizer report, leak, timeout or memory limit); the input that caused it is kept under
# $FUZZ_BUILD_DIR/artifacts (the folder target's named folder-*).
# Under AddressSanitizer the folder target's memory grows a little with every input (the
# threads that each conversion starts leave the sanitizer's records of them), so one process
# would meet the memory limit after some hundred thousand inputs. It runs in libFuzzer's fork
# mode instead: its processes fuzz for a few minutes at most each, one after the other, on
# the shared corpus, and fuzzing goes on past a process that ran out of memory. Each input
# that ran out is run again alone: one that runs out alone is a finding, one that does not
# only met the limit after the others, and is removed. FUZZ_FOLDER_RSS_MB sets the folder
# target's limit (1024 MB) for a look at that path. The corpora grow in $FUZZ_BUILD_DIR/corpus* from run to run. The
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

# run_target NAME LOG SECONDS CORPUS SEEDS ARTIFACT_PREFIX [options...]: one libFuzzer
# process in the background, its output in LOG and its status, when it ends, in LOG.status.
run_target() {
  local name=$1 log=$2 time=$3 corpus=$4 seeds=$5 artifacts=$6; shift 6
  echo "fuzzing $name for $time s (corpus $corpus, log $log)"
  { status=0
    "$build/$name" "$corpus" "$seeds" -max_total_time="$time" -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$@" > "$log" 2>&1 < /dev/null || status=$?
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
  "$build/qm-seeds" "$build/artifacts/" -max_len=16384 -timeout=10 -rss_limit_mb=1024 -use_value_profile=1 "$@"
# The run-wide context is carried from input to input, so the memory limit also catches
# anything that piles up over a run.
# Folders take the last of those processes, or, where there is only one, a catalogue
# reader's time beside it.
folderTime=$fdcTime
[ "$workers" -gt 1 ] || folderTime=$qmTime
for worker in $(seq "$workers"); do
  if [ "$worker" -eq "$workers" ] && [ "$workers" -gt 1 ]; then continue; fi
  run_target fdc_rewrite_fuzzer "$build/fdc_rewrite_fuzzer-$worker.log" "$fdcTime" \
    "$build/corpus" "$build/seeds" "$build/artifacts/" -dict=fuzz/fdc.dict -max_len=32768 \
    -timeout=10 \
    -rss_limit_mb=1024 "$@"
done
folderLimit=${FUZZ_FOLDER_RSS_MB:-1024}
touch "$build/fdc_folder_fuzzer.start"
run_target fdc_folder_fuzzer "$build/fdc_folder_fuzzer.log" "$folderTime" \
  "$build/corpus-folder" "$build/folder-seeds" "$build/artifacts/folder-" -dict=fuzz/fdc.dict \
  -max_len=65536 -timeout=20 -rss_limit_mb="$folderLimit" -fork=1 -ignore_ooms=1 \
  -ignore_timeouts=0 -ignore_crashes=0 "$@"
wait

# The folder target's inputs of this run that ran out of memory but run alone within the
# limit, and whether it left anything else (a crash or a timeout, or a failure that left no
# input): then it has a finding.
grownOnly=()
folderFinding=0
if [ "$(cat "$build/fdc_folder_fuzzer.log.status")" -ne 0 ]; then
  folderFinding=1
  while IFS= read -r artifact; do
    case $(basename "$artifact") in
      folder-oom-*)
        # Alone: no failure, and a peak that stays below the limit (a run shorter than the
        # memory check's period is not stopped by it).
        peak=$folderLimit
        "$build/fdc_folder_fuzzer" -rss_limit_mb="$folderLimit" -print_final_stats=1 \
          "$artifact" > "$artifact.alone.log" 2>&1 < /dev/null &&
          peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$artifact.alone.log")
        if [ "${peak:-$folderLimit}" -lt "$folderLimit" ]; then
          grownOnly+=("$(basename "$artifact")")
          rm -f "$artifact" "$artifact.alone.log"
          [ "$folderFinding" -eq 2 ] || folderFinding=0
        else
          folderFinding=2
        fi ;;
      *) folderFinding=2 ;;
    esac
  done < <(find "$build/artifacts" -name 'folder-*' ! -name '*.log' \
             -newer "$build/fdc_folder_fuzzer.start")
fi

findings=()
summary=()
for name in qm_catalogue_fuzzer fdc_rewrite_fuzzer fdc_folder_fuzzer; do
  runs=0
  processes=0
  for log in "$build/$name".log "$build/$name"-*.log; do
    [ -f "$log" ] || continue
    processes=$((processes + 1))
    status=$(cat "$log.status")
    [ "$name" != fdc_folder_fuzzer ] || [ "$folderFinding" -ne 0 ] || status=0
    if [ "$status" -ne 0 ]; then
      tail -n 80 "$log"
      echo "fuzzing $name found a fault (status $status, log $log)"
      findings+=("$name (status $status)")
    else
      # In fork mode, the last progress line.
      { grep -E '^(Done|stat::)' "$log" || grep '^#[0-9]*: cov: ' "$log" | tail -n 1; } |
        sed "s|^|$(basename "$log" .log): |"
    fi
    # In fork mode the count is the last progress line's.
    done=$(sed -n -e 's/^stat::number_of_executed_units: *//p' \
                  -e 's/^#\([0-9]*\): cov: .* job: .*/\1/p' "$log" | tail -n 1)
    runs=$((runs + ${done:-0}))
  done
  time=$qmTime
  [ "$name" = qm_catalogue_fuzzer ] || time=$fdcTime
  [ "$name" != fdc_folder_fuzzer ] || time=$folderTime
  summary+=("$name $runs runs in $processes × $time s")
done
if [ ${#grownOnly[@]} -gt 0 ]; then
  echo "fuzzing fdc_folder_fuzzer: ${#grownOnly[@]} input(s) met the memory limit after many others" \
       "in their process, and each runs alone within it: no finding (${grownOnly[*]}," \
       "removed)"
fi
list=$(printf '%s, ' "${summary[@]}")
if [ ${#findings[@]} -eq 0 ]; then
  echo "fuzzing: no finding (${list%, })"
else
  echo "fuzzing: FOUND ${#findings[@]}: ${findings[*]} (${list%, }); the inputs are in" \
       "$build/artifacts"
  exit 1
fi
