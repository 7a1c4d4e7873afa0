#!/usr/bin/env bash
# How a run ends when its end is cut into: a standard output whose reader goes away, a signal
# just before and just after the report takes its final name (the run's commit point), and a
# run whose caller already holds many descriptors at a low limit. run-endings.sh TOOL
source "$(dirname "$0")/lib.sh"

# Many files, so that standard output holds far more than a pipe takes.
files=600
mkdir -p "$scratch/many"
for i in $(seq -w 1 $files); do cp "$fixture/Door.fdc" "$scratch/many/Door$i.fdc"; done

# The reader goes away after 100 bytes: the run stops, removes its own files, places no report
# and ends by SIGPIPE (141).
begin_case broken-standard-output
cp -r "$scratch/many" in && mkdir out
HOME=$PWD env --default-signal "$tool" in out "$version" 2> stderr | head -c 100 > stdout
status=${PIPESTATUS[0]}
expect_status 141
expect_no_working_files in out
[ -e in/tvxcovstat.cov ] && fail "a report was placed"
[ -s stderr ] && fail "stderr is not empty: $(head -n 5 stderr)"

command -v strace > /dev/null && strace -f -qq -o /dev/null true 2> /dev/null
if [ $? = 0 ]; then
  # Runs the tool under strace, one job, with SIGTERM sent to a thread as it enters its first
  # call of SYSCALL. strace counts the calls of each thread on its own, and the placing thread
  # blocks signals, so the signal that counts is the main thread's: its first `fdatasync` is
  # the report's own sync, its first `fsync` that of <dir in> after the report's move.
  signal_at() { # SYSCALL
    HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 env --default-signal \
      strace -f -qq -o /dev/null -e trace="$1" -e inject="$1":signal=TERM:when=1 \
      "$tool" --jobs 1 in out "$version" > stdout 2> stderr &
    wait $! 2> /dev/null; status=$?
  }
  # SIGTERM while the report is synced, the output placed: before the commit point, so no
  # report, no total, the end by the signal.
  begin_case signal-before-the-report-is-placed
  make_input Door.fdc && mkdir out
  signal_at fdatasync
  expect_status 143
  cmp -s "$reference/out/Door.fdc" out/Door.fdc || fail "the output was not placed"
  [ -e in/tvxcovstat.cov ] && fail "a report was placed"
  grep -q "FDC Files updated" stdout && fail "the total was printed"
  expect_no_working_files in out
  # SIGTERM while the input folder is synced after the report's move: after the commit point,
  # so the run ends as its own, with the total and its status.
  begin_case signal-after-the-report-is-placed
  make_input Door.fdc && mkdir out
  signal_at fsync
  expect_status 1
  [ -e in/tvxcovstat.cov ] || fail "no report was placed"
  tail -n 1 stdout | grep -q "1 FDC Files updated" || fail "the total was not printed"
  expect_no_working_files in out
else
  echo "note: strace cannot trace here: the commit point cases are left out"
fi

# The caller holds 18 descriptors open and the limit is 40: outputs that wait to be placed
# use up the rest, so creating a file fails for lack of descriptors, and the retry after
# placing them must take only that failure for lack of room. Every file is converted.
begin_case descriptors-held-by-the-caller
mkdir in out
for i in $(seq -w 1 200); do cp "$fixture/Door.fdc" "in/Door$i.fdc"; done
(
  exec 3</dev/null 4</dev/null 5</dev/null 6</dev/null 7</dev/null 8</dev/null 9</dev/null
  exec 10</dev/null 11</dev/null 12</dev/null 13</dev/null 14</dev/null 15</dev/null
  exec 16</dev/null 17</dev/null 18</dev/null 19</dev/null 20</dev/null
  ulimit -n 40
  HOME=$PWD "$tool" in out "$version" > stdout 2> stderr
)
status=$?
expect_status 200
grep -q "Unable to" stdout && fail "files not converted: $(grep -c 'Unable to' stdout)"
[ -s stderr ] && fail "stderr is not empty: $(head -n 3 stderr)"
[ "$(ls out | wc -l)" = 200 ] || fail "outputs missing: $(ls out | wc -l) of 200"

finish
