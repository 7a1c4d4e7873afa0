#!/usr/bin/env bash
# As many files converted at once as --jobs asks, up to what the limit of open files allows:
#   worker-count.sh TOOL
# Counts the threads a run over 24 small files starts (strace sees each clone), with the
# limit of open files at 1024 and at 128, where the tool's help names the most at once.
# Each job asked for beyond another count starts one more worker, until that most; the
# outputs are the same whatever the count. Exit status 77 when strace cannot trace here.
set -euo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v strace > /dev/null && strace -f -qq -o /dev/null true 2> /dev/null ||
  { echo "strace cannot trace here"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
mkdir "$work/in"
for i in $(seq -w 1 24); do
  cp "$here/../../examples/element-markers/in/Lamp.fdc" "$work/in/f$i.fdc"
done
failures=0

# Threads started by a run with `jobs` under an open-file limit of `limit`; its outputs go
# to out-<jobs>-<limit>.
threads() {
  local jobs=$1 limit=$2 out=$work/out-$1-$2
  mkdir "$out"
  rm -f "$work/in/tvxcovstat.cov"
  # LeakSanitizer cannot check a traced process: a sanitized tool leaves it out here.
  (ulimit -n "$limit" && cd "$work" &&
     ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
     strace -f -qq -o "$work/trace" -e trace=clone,clone3 -e signal=none \
       "$tool" --jobs "$jobs" in "$out" 6.5.341.0 > /dev/null 2>&1) || true
  grep -cE '^[0-9]+ +clone3?\(' "$work/trace"
}

# The most at once that the help names for a limit.
most() {
  (ulimit -n "$1" && "$tool" --help) |
    sed -n 's/.*; at most \([0-9]*\) here.*/\1/p'
}

check() {
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: $2, expected $3"; failures=$((failures + 1)); fi
}

# Under 1024 open files the most is --jobs' own bound: 16 jobs start 8 workers more than 8.
check "the help's most at once under 1024 open files" "$(most 1024)" 64
eight=$(threads 8 1024)
sixteen=$(threads 16 1024)
check "threads at --jobs 16 beside --jobs 8" "$((sixteen - eight))" 8
# Under 128 the descriptors allow 8: 16 jobs start no more threads than 8.
check "the help's most at once under 128 open files" "$(most 128)" 8
check "threads at --jobs 16 beside --jobs 8, 128 open files" \
  "$(( $(threads 16 128) - $(threads 8 128) ))" 0
for out in "$work"/out-*; do
  diff -r "$work/out-8-1024" "$out" > /dev/null || check "outputs of $(basename "$out")" differ same
done
exit $((failures > 0))
