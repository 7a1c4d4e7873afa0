#!/usr/bin/env bash
# The run interrupted by SIGTERM, SIGINT or SIGHUP while outputs wait to be placed, a second
# signal during the clean-up, and a signal while the run waits for another run's folder. The
# run stops converting, leaves none of its temporary, working or report working files and no
# report, keeps every output the previous one or the complete new one, ends standard output
# with complete messages and no total, and ends by the signal (a shell sees 128+n).
# Each signal comes at a moment made certain: sent by a preloaded library as a given call of
# the run begins, by strace as the tool makes a given call, or once the run is seen blocked
# where it stays until the test moves on. interrupts.sh TOOL
source "$(dirname "$0")/lib.sh"

files=600
# Files of two sections, so that outputs are assembled in working files, each with a previous
# output; the output and messages of a whole run.
cd "$scratch" && mkdir -p whole/in whole/out
for i in $(seq -w 1 $files); do
  cat "$fixture/Door.fdc" "$fixture/Door.fdc" > "whole/in/Door$i.fdc"
  previous_text "Door$i.fdc" > "whole/out/Door$i.fdc"
done
cp -r whole/in inputs && cp -r whole/out previous
(cd whole && "$tool" in out "$version" > stdout)
(cd inputs && md5sum *) > inputs.sums
(cd previous && md5sum *) > previous.sums
(cd whole/out && md5sum *) > new.sums
# Each output the previous one or the complete new one (md5 sums, name by name).
expect_outputs_whole() {
  local wrong
  wrong=$(cd out && md5sum -- *.fdc | awk -v p="$scratch/previous.sums" -v n="$scratch/new.sums" '
    BEGIN { while ((getline l < p) > 0) { split(l, f, "  "); old[f[2]] = f[1] }
            while ((getline l < n) > 0) { split(l, f, "  "); new[f[2]] = f[1] } }
    { if ($1 != old[$2] && $1 != new[$2]) print $2 }')
  [ -z "$wrong" ] || fail "outputs neither the previous nor the complete new ones: $wrong"
  [ "$(ls out/*.fdc | wc -l)" = "$files" ] || fail "outputs are missing"
}

# The inputs and previous outputs of the whole run, in the case folder.
copy_run() { cp -r "$scratch/inputs" in && cp -r "$scratch/previous" out; }
# The N-th sync that the placing thread (or a thread syncing beside it) begins: outputs then
# wait to be placed, and most of the run is still to come.
sync_at=20

# The checks after an interrupted run. Standard output ends where a message begins: where a
# file's messages begin when messages were held back, or, when the file in progress showed
# its messages at once (nothing waited to be placed), after some of them.
expect_cleaned_up() { # SIGNAL_NUMBER
  expect_status $((128 + $1))
  expect_no_working_files in out
  [ -e in/tvxcovstat.cov ] && fail "a report was placed"
  local left
  (cd in && md5sum -- *.fdc) | cmp -s - "$scratch/inputs.sums" || fail "inputs changed"
  expect_outputs_whole
  left=$(ls -A out | grep -v '^Door[0-9]*\.fdc$')
  [ -z "$left" ] || fail "files left in out: $left"
  # Standard output is the beginning of a whole run's, up to where a message starts.
  local size next
  size=$(stat -c %s stdout)
  cmp -s stdout <(head -c "$size" "$scratch/whole/stdout") ||
    fail "stdout is not the start of a whole run's"
  next=$(tail -c +$((size + 1)) "$scratch/whole/stdout" | head -n 1)
  case $next in
    "TarvexCov: "*) ;;
    *) fail "stdout does not end with a complete message (next line: $next)" ;;
  esac
  [ -s stderr ] && fail "stderr is not empty: $(head -n 5 stderr)"
}
# Each case also with eight files converted side by side, whatever the processors: the
# workers' temporary and working files, and the outputs kept for their turn, go too.
for signal in TERM INT HUP TERM-jobs8 INT-jobs8; do
  options=()
  [ "${signal%-jobs8}" = "$signal" ] || options=(--jobs 8)
  signal=${signal%-jobs8}
  begin_case "sig$signal-while-outputs-wait${options:+-jobs8}"
  shim_for signal_moments || continue
  copy_run
  TVX_SIGNALS_AT_SYNC="$sync_at $(kill -l "$signal")" run_tool_preloaded "${options[@]}" \
    in out "$version"
  expect_cleaned_up "$(kill -l "$signal")"
done

# The signal comes while standard output is full (a pipe nobody reads yet, a paused pager):
# the write it breaks into is taken up again, so no message is lost or cut. The run's
# messages are more than the pipe holds, so it blocks in its write and stays there until the
# signal has come and the pipe is read.
begin_case signal-while-standard-output-is-full
copy_run
mkfifo pipe
exec 8<> pipe  # a reader that reads nothing, so the run's writes fill the pipe
HOME=$PWD env --default-signal "$tool" in out "$version" > pipe 2> stderr & pid=$!
for i in $(seq 1 12000); do
  grep -q pipe_write "/proc/$pid/wchan" 2> /dev/null && break
  sleep 0.01
done
grep -q pipe_write "/proc/$pid/wchan" 2> /dev/null || fail "the run never waited on the pipe"
kill -TERM "$pid"
exec 7< pipe
cat <&7 > stdout 8<&- & reader=$!
exec 7<&- 8<&-
wait "$pid" 2> /dev/null; status=$?
wait "$reader"
expect_cleaned_up 15

# A second signal ends the run at once, before its clean-up, yet removes the temporary,
# working and report working files the run holds: SIGINT and SIGTERM are sent at once, so
# the handler of one runs inside the other's or right after it, and the signal taken second
# ends the process. The outputs are still the previous or the complete new ones.
for jobs in default -jobs8; do
  begin_case "second-signal${jobs#default}"
  shim_for signal_moments || continue
  copy_run
  options=()
  [ "$jobs" = default ] || options=(--jobs 8)
  TVX_SIGNALS_AT_SYNC="$sync_at $(kill -l INT) $(kill -l TERM)" run_tool_preloaded \
    "${options[@]}" in out "$version"
  case $status in 130 | 143) ;; *) fail "exit status $status, expected 130 or 143" ;; esac
  expect_no_working_files in out
  [ -e in/tvxcovstat.cov ] && fail "a report was placed"
  expect_outputs_whole
done

# A second signal inside the report's move to its final name, on a folder the run holds:
# the report's working name is still held then, so the end at once removes it, and no report
# is placed.
begin_case second-signal-inside-the-reports-move
if shim_for signal_moments; then
  make_input Door.fdc && mkdir out
  TVX_SIGNALS_AT_RENAME="tvxcovstat.cov $(kill -l INT) $(kill -l TERM)" run_tool_preloaded \
    --jobs 1 in out "$version"
  expect_status 143
  expect_no_working_files in out
  [ -e in/tvxcovstat.cov ] && fail "a report was placed"
  expect_new Door.fdc
fi

# The run waits for a file converted ahead of its turn when the signal comes: the wait ends
# at the interrupt; the file is neither placed nor told. The worker is held up past every look
# for an interrupt of its own (as it starts its output's write-back) until the run has left
# the wait, or would have been waiting on.
begin_case sigTERM-while-a-file-converted-ahead-is-awaited
if shim_for held_ahead; then
  mkdir in out
  cp "$fixture/Door.fdc" in/A.fdc && cp "$fixture/Lamp.fdc" in/B.fdc
  make_previous A.fdc && make_previous B.fdc
  TVX_HELD_AHEAD="A.fdc B.fdc $(kill -l TERM)" run_tool_preloaded --jobs 2 in out "$version"
  expect_status 143
  expect_previous B.fdc
  # B's first message is shown or still held behind A's output when the signal comes.
  { run_header in out
    echo "TarvexCov: analysing A.fdc"
    summary_Door; } > expected
  cmp -s stdout expected || echo "TarvexCov: analysing B.fdc" >> expected
  expect_stdout
  expect_no_working_files in out
  [ -e in/tvxcovstat.cov ] && fail "a report was placed"
fi

# What an interrupted run on in/Big.fdc leaves: its previous output and its input as they were
# (the copies `previous` and `input`), nothing else in out/, no report, nothing on standard
# error.
expect_big_left_as_it_was() {
  expect_no_working_files in out
  cmp -s out/Big.fdc previous || fail "the previous output changed"
  [ -e in/tvxcovstat.cov ] && fail "a report was placed"
  [ -s stderr ] && fail "stderr is not empty: $(head -n 5 stderr)"
  cmp -s in/Big.fdc input || fail "the input changed"
  [ "$(ls -A out)" = Big.fdc ] || fail "out/ holds $(ls -A out)"
}

# Interrupted in the middle of one big section, while its input is read ahead and its
# temporary file is written and synced behind the scan: as it is scanned (inline STATE
# records: it would become the output), or as it is read the second time (deferred ones: the
# first reading lets its bytes go, the second writes them with the records in place). The
# threads that do so stop with the run, the temporary file is removed, and the previous
# output and the input stay as they were. Past its first buffers the section is written, and
# its writing to the disk started, by a thread of its own, which keeps signals away; so the
# signal is sent to the process, which the scan's thread takes, as that thread asks for the
# fifth time for the section's writing to the disk (sync_file_range), about 13 MB into a
# section of over 100 MB. A second signal with it (SIGINT and SIGTERM at once) ends the run
# at once, whatever that thread still writes, and removes the temporary file by its name.
for signals in TERM "INT TERM"; do for mode in inline deferred; do
  if [ "$signals" = TERM ]; then
    begin_case "sigTERM-in-a-big-$mode-section"
  else
    begin_case "second-signal-in-a-big-$mode-section"
  fi
  shim_for signal_moments || continue
  mkdir in out
  big_section_input "$mode" 2000000 > in/Big.fdc
  previous_text Big.fdc > out/Big.fdc
  cp out/Big.fdc previous && cp in/Big.fdc input
  numbers=""
  for signal in $signals; do numbers+=" $(kill -l "$signal")"; done
  TVX_SIGNALS_AT_WRITEBACK="5$numbers" run_tool_preloaded in out "$version"
  if [ "$signals" = TERM ]; then
    expect_status 143
  else
    case $status in 130 | 143) ;; *) fail "exit status $status, expected 130 or 143" ;; esac
  fi
  expect_big_left_as_it_was
done; done

# Interrupted while parts of the big section are out on the workers: SIGTERM sent by strace as
# the input is read where a part lies (its tenth such read, the scan's or a worker's), in both
# readings of a deferred section. The scan stops at its next look, while it waits for a part
# or reads on; the parts not begun are taken back and those under way waited for before the
# input is closed, and the run ends as any interrupted run does.
for mode in inline deferred; do
  begin_case "sigTERM-while-parts-of-a-big-$mode-section-are-out"
  strace_works || continue
  mkdir in out
  big_section_input "$mode" 2000000 > in/Big.fdc
  previous_text Big.fdc > out/Big.fdc
  cp out/Big.fdc previous && cp in/Big.fdc input
  HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 env --default-signal \
    strace -f -qq -o /dev/null -P "$PWD/in/Big.fdc" -e trace=pread64 \
    -e inject=pread64:signal=TERM:when=10 "$tool" --jobs 4 in out "$version" \
    > stdout 2> stderr &
  wait $! 2> /dev/null; status=$?
  expect_status 143
  expect_big_left_as_it_was
done

# Interrupted while it waits for a folder that another run holds: it ends at once, with the
# header messages only, and leaves no report working file.
begin_case while-waiting-for-a-folder
make_input Door.fdc Lamp.fdc
mkdir out
# This shell holds the folder's lock, on a descriptor the tool does not get.
exec 9< out && flock 9
HOME=$PWD env --default-signal "$tool" in out "$version" > stdout 2> stderr 9<&- & run=$!
# Once it has said so, it waits until this shell lets the folder go.
for i in $(seq 1 12000); do [ -s stderr ] && break; sleep 0.01; done
[ -s stderr ] || fail "the run never said it waits"
# strace, attached to the main thread alone, sends SIGTERM as that thread begins its next
# pause between two tries for the lock: inside the wait, in a call the signal ends. (Sent
# from outside, a signal was once left unhandled by a ThreadSanitizer build, which takes
# signals late, and the run waited on.)
if strace_usable; then
  strace -qq -o /dev/null -p "$run" -e trace=clock_nanosleep \
    -e inject=clock_nanosleep:signal=TERM:when=1 & tracer=$!
  wait "$run"; status=$?
  wait "$tracer"
else
  kill -TERM "$run"
  wait "$run"; status=$?
fi
expect_status 143
run_header in out > expected
expect_diagnostics "waiting for another run on out to finish"
expect_stdout
[ -z "$(ls -A out)" ] || fail "files were written to out: $(ls -A out)"
[ "$(ls -A in)" = "$(printf 'Door.fdc\nLamp.fdc')" ] || fail "in/ holds $(ls -A in)"
exec 9<&-

finish
