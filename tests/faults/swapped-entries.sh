#!/usr/bin/env bash
# An entry swapped in under a name the run created, at the moment that matters: while the run
# syncs that file (before its check), or while the move itself waits (after the check). No
# run places or removes an entry it did not create: the report and the outputs are the run's
# own files or none, and a swapped-in entry stays where it was put. strace holds the call up
# and shows when it was entered, so the swap comes in the pause for certain. Each case with
# one job in the plain lane and with eight jobs. swapped-entries.sh TOOL
source "$(dirname "$0")/lib.sh"
command -v strace > /dev/null || { echo "skipped: strace is not installed"; exit 77; }
strace -f -qq -o /dev/null true 2> /dev/null ||
  { echo "skipped: strace cannot trace here"; exit 77; }

renames=rename,renameat,renameat2
# Runs the tool with every call of CALLS held up for a second, and once strace
# shows one of them entered on a path that holds NAME, replaces the entry WHERE by SWAP (a
# symbolic or hard link to ../victim, through a name of its own and a rename, as a racer
# would). A leak check cannot run under strace.
swap_during() { # CALLS NAME WHERE SWAP TOOL-ARGS...
  local calls=$1 name=$2 where=$3 swap=$4 i
  shift 4
  echo "victim" > victim
  HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -f -qq -y -o trace -e trace="$calls" -e inject="$calls":delay_enter=1000000 \
    "$tool" "$@" > stdout 2> stderr &
  local run=$!
  for i in $(seq 1 600); do grep -q "$name" trace 2> /dev/null && break; sleep 0.01; done
  grep -q "$name" trace 2> /dev/null || fail "the run never reached $name"
  if [ "$swap" = symbolic ]; then ln -s ../victim "$where.x"; else ln victim "$where.x"; fi
  mv -T "$where.x" "$where"
  wait $run; status=$?
  [ "$(cat victim)" = victim ] || fail "the victim was written"
}
expect_swapped_entry_kept() { # PATH KIND
  if [ "$2" = symbolic ]; then
    [ -L "$1" ] || fail "the swapped-in link $1 was removed"
  else
    [ "$(stat -c %i "$1" 2> /dev/null)" = "$(stat -c %i victim)" ] ||
      fail "the swapped-in entry $1 was removed"
  fi
}
make_case_input() {
  mkdir in out
  cat "$fixture/Door.fdc" "$fixture/Door.fdc" > in/Door.fdc
  cp "$fixture/Lamp.fdc" in/
  make_previous Door.fdc
  make_previous Lamp.fdc
}
# What the runs below print, but for the file whose move is refused.
expected_stdout() { # DOOR-PLACED
  { run_header in out
    echo "TarvexCov: analysing Door.fdc"
    summary_Door
    summary_Door
    [ "$1" = yes ] || echo "TarvexCov: Unable to create the file out/Door.fdc !"
    echo "TarvexCov: analysing Lamp.fdc"
    summary_Lamp
    echo "TarvexCov: $([ "$1" = yes ] && echo 2 || echo 1) FDC Files updated"; } > expected
}

# The report of a clean run on the same files.
begin_case clean-run
make_case_input
"$tool" in out "$version" > /dev/null
mkdir "$scratch/clean" && cp in/tvxcovstat.cov out/*.fdc "$scratch/clean/"
expect_clean() { # NAME...: each the output of the clean run
  local name
  for name in "$@"; do
    [ -f "out/$name" ] && [ ! -L "out/$name" ] && cmp -s "$scratch/clean/$name" "out/$name" ||
      fail "output $name is not the complete new one"
  done
}

# Each lane: one job through the plain scan, and eight jobs.
for jobs in 1 8; do
  if [ $jobs = 1 ]; then export TARVEXCOV_SCAN=plain; else unset TARVEXCOV_SCAN; fi
  lane="--jobs $jobs"
  for kind in symbolic hard; do
    # The report's working file replaced while it is synced, in a folder only the user can
    # write: the check before the move finds another entry under the name, so no report is
    # placed, with the reason, and --strict gives 1. Before: the entry became the report.
    begin_case "report-replaced-before-the-check, $kind link, $lane"
    make_case_input
    swap_during fdatasync tvxcovsync.cov in/tvxcovsync.cov $kind --strict $lane \
      in out "$version"
    expect_status 1
    expected_stdout yes
    expect_diagnostics "in/tvxcovsync.cov: replaced by another program" \
      "the report could not be created or placed"
    expect_stdout
    [ -e in/tvxcovstat.cov ] || [ -L in/tvxcovstat.cov ] && fail "a report was placed"
    expect_swapped_entry_kept in/tvxcovsync.cov $kind
    expect_clean Door.fdc Lamp.fdc

    # An output's working file replaced while it is synced: that file's message 13 with the
    # reason, and it does not count; the other files go on.
    begin_case "output-replaced-before-the-check, $kind link, $lane"
    make_case_input
    swap_during fdatasync 'Door.fd~' 'out/Door.fd~' $kind $lane in out "$version"
    expect_status 1
    expected_stdout no
    expect_diagnostics "out/Door.fd~: replaced by another program"
    expect_stdout
    expect_previous Door.fdc && expect_clean Lamp.fdc
    expect_swapped_entry_kept 'out/Door.fd~' $kind
  done

  # In folders that everyone may write (not sticky), the entries that another user could swap
  # between the check and the move are the names beside the outputs and the report: the run's
  # files lie in a folder of its own there, so a swap made while the move waits reaches none
  # of them. Before: `out/Door.fdc` and `in/tvxcovstat.cov` became links to the victim.
  for swapped in 'out/Door.fd~' in/tvxcovsync.cov; do
    begin_case "swapped-while-the-move-waits, ${swapped//\//-}, $lane"
    make_case_input
    chmod 777 in out
    name=${swapped##*/}
    swap_during $renames "$name" "$swapped" symbolic --strict $lane \
      in out "$version"
    expect_status 0
    expected_stdout yes
    expect_stdout
    expect_clean Door.fdc Lamp.fdc
    [ -f in/tvxcovstat.cov ] && [ ! -L in/tvxcovstat.cov ] || fail "no report of the run's own"
    cmp -s in/tvxcovstat.cov "$scratch/clean/tvxcovstat.cov" || fail "the report is not the run's"
    expect_swapped_entry_kept "$swapped" symbolic
    rm -f "$swapped"
    expect_no_working_files in out
    [ -z "$(ls -A in | grep -v '\.fdc$\|^tvxcovstat.cov$\|^victim')" ] &&
      [ -z "$(ls -A out | grep -v '\.fdc$')" ] || fail "left: $(ls -A in out)"
  done
done
unset TARVEXCOV_SCAN

# A second signal ends the run at once, and still removes the files in the run's own folder
# and the folder itself: SIGINT and SIGTERM sent while strace holds up the move of the
# output's working file, so that both arrive while the run holds its files there.
begin_case second-signal-removes-the-own-folders
make_case_input
chmod 777 in out
HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 env --default-signal \
  strace -f -qq -o trace -e trace=$renames -e inject=$renames:delay_enter=1000000 \
  "$tool" --jobs 1 in out "$version" > stdout 2> stderr &
tracer=$!
for i in $(seq 1 600); do grep -q 'Door.fd~' trace 2> /dev/null && break; sleep 0.01; done
run=$(pgrep -P $tracer)
kill -INT "$run"; kill -TERM "$run"
wait $tracer; status=$?
# Ended by one of the two signals, whichever the process takes first.
[ "$status" = 130 ] || [ "$status" = 143 ] || fail "exit status $status, expected 130 or 143"
expect_no_working_files in out
[ -z "$(find in out -name '.tvxcov-*')" ] || fail "a folder of the run's own is left"
[ -e in/tvxcovstat.cov ] && fail "a report was placed"
cmp -s <(previous_text Door.fdc) out/Door.fdc || expect_clean Door.fdc
finish
