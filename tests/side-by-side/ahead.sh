#!/usr/bin/env bash
# Which files are converted ahead of their turn, by how many workers, and what a file
# converted ahead shows in its turn. strace holds the run's own thread up 1 s as it first
# writes the first file's output, so that the workers take every file they may before that
# file's turn ends; the threads that open an input tell who converted it (the one that opens
# the first file is the run's own thread, which converts each file in its turn). ahead.sh TOOL
source "$(dirname "$0")/../faults/lib.sh"
command -v strace > /dev/null || { echo "skipped: strace is not installed"; exit 77; }
strace -f -qq --seccomp-bpf -o /dev/null true 2> /dev/null ||
  { echo "skipped: strace cannot trace here"; exit 77; }

# The first input in search order.
first_input() { LC_ALL=C ls in | grep -m 1 -v '^tvxcovstat.cov$'; }
# Runs the tool on $PWD/in and $PWD/out (strace sees only the opens of absolute paths) under
# strace, the run's thread held up as said above, with STRACE_ARGS added; a leak check cannot
# run under strace. Standard error goes to `stderr`, or with `merged` set into `stdout` as a
# terminal shows both. The opens of inputs go to `opens`, one "THREAD NAME" a line.
traced() { # STRACE_ARGS... -- TOOL_OPTIONS...
  local args=() paths=() f first
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  first=$(first_input)
  for f in in/* "out/${first%?}_" "out/${first%?}~"; do paths+=(-P "$PWD/$f"); done
  exec 3> stdout
  if [ -n "${merged:-}" ]; then exec 4>&3; else exec 4> stderr; fi
  HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -f -qq --seccomp-bpf -o trace -e trace=openat,write,fdatasync \
    -e inject=write:delay_enter=1000000:when=1 "${args[@]}" "${paths[@]}" \
    "$tool" "$@" "$PWD/in" "$PWD/out" "$version" >&3 2>&4
  status=$?
  exec 3>&- 4>&-
  sed -n 's|^\([0-9]*\) *openat([^"]*"'"$PWD"'/in/\([^"]*\)".*|\1 \2|p' trace > opens
}
# The threads that opened the input NAME, and the run's own thread.
openers() { awk -v name="$1" '$2 == name { print $1 }' opens | sort -u; }
own_thread() { openers "$(first_input)"; }
# NAME was opened by the run's thread alone, or also by a worker.
expect_in_turn_only() {
  [ "$(openers "$1")" = "$(own_thread)" ] || fail "$1 was converted ahead of its turn"
}
expect_ahead() {
  openers "$1" | grep -qvx "$(own_thread)" || fail "no worker converted $1 ahead"
}

# Twelve files: one job converts them all in turn on the run's thread, and N jobs start N
# workers. Each thread is held up 0.3 s at its first open of an input too, so that no worker
# takes a second file before every worker has one.
for jobs in 1 2 4; do
  begin_case "threads-converting-with-jobs-$jobs"
  mkdir in out
  for i in $(seq -w 1 12); do cp "$fixture/Door.fdc" "in/Door$i.fdc"; done
  traced -e inject=openat:delay_enter=300000:when=1 -- --jobs "$jobs"
  expect_status 12
  expected=$((jobs == 1 ? 1 : jobs + 1))
  got=$(cut -d ' ' -f 1 opens | sort -u | wc -l)
  [ "$got" = "$expected" ] || fail "$got threads converted files, expected $expected"
done

# An input larger than 4 MiB is converted in its turn only, with the memory to itself; one of
# 4 MiB may go ahead.
for size in 4194304 4194305; do
  begin_case "input-of-$size-bytes"
  make_input Door.fdc && mkdir out
  { cat "$fixture/Lamp.fdc"; yes '  step();' | head -c $((size - $(wc -c < "$fixture/Lamp.fdc")));
  } > in/Many.fdc
  traced -- --jobs 2
  expect_status 2
  if [ "$size" -gt 4194304 ]; then expect_in_turn_only Many.fdc; else expect_ahead Many.fdc; fi
done

# Names that differ only in case share their temporary and working names: the second is
# converted in its turn only, after the first is placed, while a file after them goes ahead.
# Each thread is held up 0.3 s at its first open of an input, so that the first has not made
# its temporary file yet when a worker looks at the second.
begin_case case-twins-in-turn
mkdir in out
cp "$fixture/Door.fdc" in/x.fdC
cp "$fixture/Lamp.fdc" in/x.fdc
cp "$fixture/Door.fdc" in/y.fdc
traced -e inject=openat:delay_enter=300000:when=1 -- --jobs 2
expect_status 3
expect_in_turn_only x.fdc
expect_ahead y.fdc

# A file converted ahead (B, a FIFO: its message and diagnostic) takes its turn while the
# output before it waits to be placed: its messages join those held, the diagnostic at its
# place among them, and they count for the status as if printed in turn. The sync of A's
# output is held up 1 s too, so that it still waits in B's turn. Standard output and error in
# one stream, as --jobs 1 gives them.
begin_case kept-messages-in-turn
mkdir in out
cp "$fixture/Door.fdc" in/A.fdc
mkfifo in/B.fdc
for f in C D E; do cp "$fixture/Lamp.fdc" "in/$f.fdc"; done
HOME=$PWD "$tool" --strict --jobs 1 "$PWD/in" "$PWD/out" "$version" > expected 2>&1
expected_status=$?
rm -rf out in/tvxcovstat.cov && mkdir out
merged=1 traced -e inject=fdatasync:delay_enter=1000000:when=1 -- --strict --jobs 4
[ "$expected_status" = 1 ] || fail "--jobs 1 ended with $expected_status, expected 1"
expect_status "$expected_status"
expect_stdout
expect_ahead B.fdc
finish
