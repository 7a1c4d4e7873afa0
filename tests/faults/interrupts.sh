#!/usr/bin/env bash
# The run interrupted by SIGTERM, SIGINT or SIGHUP while outputs wait to be placed, a second
# signal during the clean-up, and a signal while the run waits for another run's folder. The
# run stops converting, leaves none of its temporary, working or report working files and no
# report, keeps every output the previous one or the complete new one, ends standard output
# with complete messages and no total, and ends by the signal (a shell sees 128+n).
# The run is stopped (SIGSTOP) while outputs wait, so that the signals come then.
# interrupts.sh TOOL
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

# Starts the tool, the signals at their default actions whatever the test's shell ignores;
# the arguments are options before the folders.
start_run() {
  cp -r "$scratch/inputs" in && cp -r "$scratch/previous" out
  HOME=$PWD env --default-signal "$tool" "$@" in out "$version" > stdout 2> stderr & pid=$!
}
# Waits (a while at most) until several outputs wait in working files.
wait_for_waiting_outputs() {
  local i
  for i in $(seq 1 1000); do
    [ "$(find out -name '*.fd~' | wc -l)" -ge 5 ] && return 0
    sleep 0.01
  done
  fail "no outputs waited to be placed"
}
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
  start_run "${options[@]}"
  wait_for_waiting_outputs
  kill -STOP "$pid"
  [ -n "$(find out -name '*.fd~')" ] || echo "note: $signal: no output waited at the stop"
  kill -s "$signal" "$pid"
  kill -CONT "$pid"
  wait "$pid" 2> /dev/null; status=$?
  expect_cleaned_up "$(kill -l "$signal")"
done

# The signal comes while standard output is full (a pipe nobody reads yet, a paused pager):
# the write it breaks into is taken up again, so no message is lost or cut.
begin_case signal-while-standard-output-is-full
cp -r "$scratch/inputs" in && cp -r "$scratch/previous" out
mkfifo pipe
exec 8<> pipe  # a reader that reads nothing, so the run's writes fill the pipe
HOME=$PWD env --default-signal "$tool" in out "$version" > pipe 2> stderr & pid=$!
for i in $(seq 1 500); do
  grep -q pipe_write "/proc/$pid/wchan" 2> /dev/null && break
  sleep 0.01
done
grep -q pipe_write "/proc/$pid/wchan" 2> /dev/null || echo "note: the run never waited on the pipe"
kill -TERM "$pid"
exec 7< pipe
cat <&7 > stdout 8<&- & reader=$!
exec 7<&- 8<&-
wait "$pid" 2> /dev/null; status=$?
wait "$reader"
expect_cleaned_up 15

# A second signal ends the run at once, before its clean-up, yet removes the temporary,
# working and report working files the run holds: both come while the run is stopped, so the
# handler of one runs inside the other's, and the signal taken second ends the process. The
# outputs are still the previous or the complete new ones.
for jobs in default -jobs8; do
  begin_case "second-signal${jobs#default}"
  if [ "$jobs" = default ]; then start_run; else start_run --jobs 8; fi
  wait_for_waiting_outputs
  kill -STOP "$pid"
  kill -INT "$pid"
  kill -TERM "$pid"
  kill -CONT "$pid"
  wait "$pid" 2> /dev/null; status=$?
  case $status in 130 | 143) ;; *) fail "exit status $status, expected 130 or 143" ;; esac
  expect_no_working_files in out
  [ -e in/tvxcovstat.cov ] && fail "a report was placed"
  expect_outputs_whole
done

# Interrupted in the middle of one big section, while its input is read ahead and its
# temporary file is written and synced behind the scan (inline STATE records: it would
# become the output) or spilled (deferred ones): the threads that do so stop with the run,
# the temporary file is removed, and the previous output and the input stay as they were.
# Also a second signal there, while the thread that writes behind the scan holds buffers:
# the run ends at once, and the temporary file is gone all the same.
for mode in inline deferred second-signal; do
  case $mode in second-signal) name=$mode-in-a-big-section ;; *) name=sigTERM-in-a-big-$mode-section ;; esac
  begin_case "$name"
  mkdir in out
  {
    large_section 7 | head -n 7
    [ "$mode" != deferred ] && printf '@NODE TYPE=FUNCTION NAME="void _ZOVABehavior"\n'
    printf "//{{{ZMT state 'Idle'\n@BRANCH MARK=TB ID=1 SUM=0@{\n"
    printf "//{{{ZMT transition 'go'\n@BRANCH MARK=TB ID=2 SUM=1@{\n"
    yes '  step(1); // a long action, copied to the output' | head -n 2000000
    printf '}@/BRANCH@@/NODE@\n'
  } > in/Big.fdc
  previous_text Big.fdc > out/Big.fdc
  cp out/Big.fdc previous && cp in/Big.fdc input
  HOME=$PWD env --default-signal "$tool" in out "$version" > stdout 2> stderr & pid=$!
  # Stopped once its temporary file holds several steps of syncing behind.
  for i in $(seq 1 5000); do
    [ "$(stat -c %s out/Big.fd_ 2> /dev/null || echo 0)" -ge $((24 << 20)) ] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.002
  done
  kill -STOP "$pid" 2> /dev/null
  [ "$(stat -c %s out/Big.fd_ 2> /dev/null || echo 0)" -ge $((24 << 20)) ] ||
    echo "note: $mode: the run was not caught in the middle of its section"
  [ "$mode" = second-signal ] && kill -INT "$pid" 2> /dev/null
  kill -TERM "$pid" 2> /dev/null
  kill -CONT "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null; status=$?
  if [ "$status" = 143 ] || { [ "$mode" = second-signal ] && [ "$status" = 130 ]; }; then
    expect_no_working_files in out
    cmp -s out/Big.fdc previous || fail "the previous output changed"
    [ -e in/tvxcovstat.cov ] && fail "a report was placed"
    [ -s stderr ] && fail "stderr is not empty: $(head -n 5 stderr)"
  else
    echo "note: $mode: the run ended before the signal (status $status)"
  fi
  cmp -s in/Big.fdc input || fail "the input changed"
  [ "$(ls -A out)" = Big.fdc ] || fail "out/ holds $(ls -A out)"
done

# Interrupted while it waits for a folder that another run holds: it ends at once, with the
# header messages only, and leaves no report working file.
begin_case while-waiting-for-a-folder
make_input Door.fdc Lamp.fdc
mkdir out
# This shell holds the folder's lock, on a descriptor the tool does not get.
exec 9< out && flock 9
HOME=$PWD env --default-signal "$tool" in out "$version" > stdout 2> stderr 9<&- & run=$!
for i in $(seq 1 100); do [ -s stderr ] && break; sleep 0.05; done
kill -TERM "$run"
wait "$run"; status=$?
expect_status 143
run_header in out > expected
expect_diagnostics "waiting for another run on out to finish"
expect_stdout
[ -z "$(ls -A out)" ] || fail "files were written to out: $(ls -A out)"
[ "$(ls -A in)" = "$(printf 'Door.fdc\nLamp.fdc')" ] || fail "in/ holds $(ls -A in)"
exec 9<&-

finish
