#!/usr/bin/env bash
# Memory that runs short at any moment. One allocation fails, each in turn (a shim loaded with
# LD_PRELOAD fails the Nth allocation whose size lies in a range): the run never crashes,
# leaves no temporary, working or report file, and each output is the previous one or the
# complete new one; under --strict a failed run says why. And an address-space limit under
# which one job converts every file: side by side, the run converts them just the same.
# memory-short.sh TOOL SHIM
source "$(dirname "$0")/lib.sh"
shim=${2:-}
# A sanitizer's runtime must be loaded first and its shadow memory cannot live under an
# address-space limit: a sanitized build skips both parts.
if sanitized; then
  echo "skipped: the tool is built with ${TARVEXCOV_SANITIZE}"
  exit 77
fi

mkdir -p "$scratch/input"
cp "$fixture/Door.fdc" "$fixture/Lamp.fdc" "$scratch/input/"
cat "$fixture/Door.fdc" "$fixture/Door.fdc" > "$scratch/input/Two.fdc"  # a working file
# A reference run: the new outputs.
mkdir "$scratch/clean-out"
(cd "$scratch" && "$tool" input clean-out "$version" > /dev/null && rm -f input/tvxcovstat.cov)

# What a run with one failed allocation may leave: outputs previous or new, inputs as they
# were, nothing of the run's own files, a known status, a reason for a failed strict one.
check_run() { # WHAT
  local name
  case $status in
    0|1|2) ;;
    *) fail "$1: exit status $status ($(tail -n 2 stderr | tr '\n' ' '))" ;;
  esac
  [ "$status" = 0 ] || [ -s stderr ] || fail "$1: status $status and no reason"
  expect_no_working_files in out
  [ -z "$(find in out -name '.tvxcov-*')" ] || fail "$1: a folder of the run's own is left"
  for name in Door.fdc Lamp.fdc Two.fdc; do
    cmp -s "$scratch/input/$name" "in/$name" || fail "$1: input $name changed"
    cmp -s "$scratch/clean-out/$name" "out/$name" || cmp -s <(previous_text "$name") "out/$name" ||
      fail "$1: output $name is neither the previous nor the new one"
  done
}
# Fails allocation N, then N+1, ... of sizes SIZES, up to the count a run without a failure
# makes, each run in a fresh case folder.
each_allocation_failing() { # NAME SIZES JOBS
  local n count
  begin_case "$1, --jobs $3, counting"
  make_folders
  TVX_FAIL_SIZES=$2 TVX_COUNT_FILE=$PWD/count LD_PRELOAD=$shim "$tool" --jobs "$3" in out \
    "$version" > /dev/null 2>&1
  count=$(cat count 2> /dev/null)
  if [ -z "$count" ]; then
    echo "skip faults.memory-short ($1): LD_PRELOAD does not reach the tool here"
    return
  fi
  for n in $(seq 1 "$count"); do
    begin_case "$1, --jobs $3, allocation $n of $count failing"
    make_folders
    HOME=$PWD TVX_FAIL_SIZES=$2 TVX_FAIL_AT=$n LD_PRELOAD=$shim \
      "$tool" --strict --jobs "$3" in out "$version" > stdout 2> stderr
    status=$?
    check_run "allocation $n"
  done
}
make_folders() {
  mkdir in && cp "$scratch/input/"*.fdc in/
  for name in Door.fdc Lamp.fdc Two.fdc; do make_previous "$name"; done
}

# Only where the shim was built (a native glibc build).
if [ ! -f "$shim" ]; then
  echo "skip faults.memory-short (allocations failing): no allocation-failure shim was built"
else
  for jobs in 1 8; do
    if [ "$jobs" = 1 ]; then export TARVEXCOV_SCAN=plain; else unset TARVEXCOV_SCAN; fi
    # The streams of the created files (400 to 600 bytes each): a file created, then no
    # memory for its stream. Before: "Unable to create a temporary file…" and `X.fd_` left.
    each_allocation_failing stream-of-a-created-file 400-600 $jobs
    # Every allocation of a run, from the start of the program on: the settings, the
    # catalogue, the arguments, the threads, the folder listing, the files, the end. Before:
    # std::terminate and Qt crashes at start-up, status 255 with no reason under --strict,
    # and the report's working file left when the total could not be composed.
    each_allocation_failing every-allocation 0-1000000000 $jobs
  done
  unset TARVEXCOV_SCAN
  # Parts of a byte: the workers also recognise nearly every line of each section, and any of
  # their allocations may fail too (the worker then gives its part back to the scan and ends).
  TARVEXCOV_PART_SIZE=1 each_allocation_failing every-allocation-in-parts 0-1000000000 8
fi

# Files whose conversion needs some memory, under an address-space limit 40 MB above the
# smallest at which one job converts them all: eight and 64 jobs convert them too, byte for
# byte, with fewer workers where the memory does not allow more. Before: with eight jobs, the
# threads' stacks (8 MB each) took the address space and the run ended "out of memory",
# status 255.
begin_case address-space-limit
mkdir in
for name in A B C; do
  { head -n 7 "$scratch/input/Door.fdc"
    yes "//{{{ZMT state 'On'
@BRANCH MARK=TB ID=5 SUM=0@{" | head -n 16000; } > "in/$name.fdc"
done
limit=
for kb in 61440 81920 102400 122880 163840; do
  rm -rf out in/tvxcovstat.cov && mkdir out
  (ulimit -v "$kb"; exec "$tool" --jobs 1 in out "$version") > one.stdout 2> /dev/null
  if [ $? = 3 ]; then limit=$((kb + 40960)); break; fi
done
[ -n "$limit" ] || fail "one job does not convert the files under 160 MB of address space"
mv out one.out
for jobs in 8 64; do
  rm -rf out in/tvxcovstat.cov && mkdir out
  (ulimit -v "$limit"; exec "$tool" --jobs $jobs in out "$version") > stdout 2> stderr
  status=$?
  expect_status 3
  cmp -s one.stdout stdout || fail "--jobs $jobs under $limit KB: stdout differs from one job's"
  [ -s stderr ] && fail "--jobs $jobs under $limit KB: $(head -n 3 stderr)"
  diff -r one.out out > /dev/null || fail "--jobs $jobs under $limit KB: the outputs differ"
done
finish
