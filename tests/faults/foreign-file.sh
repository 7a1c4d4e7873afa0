#!/usr/bin/env bash
# Two runs at once on folders that cannot be locked (write and search rights but no read
# right, so they cannot be opened to lock them), each with an input of its own. Neither run
# removes, replaces or moves a temporary, working or report working file that it did not
# create: the run that comes second finds the name taken and gives that file's message, with
# the reason on standard error, while the first places its own output. Slow syncs, made with
# strace, hold the first run at the moment that matters. foreign-file.sh TOOL
source "$(dirname "$0")/lib.sh"
command -v strace > /dev/null || { echo "skipped: strace is not installed"; exit 77; }
strace -f -qq -o /dev/null true 2> /dev/null ||
  { echo "skipped: strace cannot trace here"; exit 77; }

# Runs the tool with every fdatasync held up for SECONDS first. (A leak check cannot run
# under strace: it is left out in a sanitized build.)
slow_syncs() { # SECONDS DIR_IN
  HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    "${unprivileged[@]}" strace -f -qq -o /dev/null \
    -e trace=fdatasync -e inject=fdatasync:delay_enter=$(($1 * 1000000)) \
    "$tool" "$2" out "$version"
}
# Waits (a while at most) until the path exists.
wait_for() {
  local i
  for i in $(seq 1 200); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}

# Run A converts in-a with slow syncs; once A has made out/NAME, run B converts in-b at full
# speed. B's standard output and error become the case's.
race_for() { # NAME
  give_to_unprivileged
  # Sticky, as a shared folder is: in a folder that others may change entries in, each run
  # would create its files in a folder of its own, where the two never meet.
  chmod 1333 out
  slow_syncs 3 in-a > stdout.a 2> stderr.a & a=$!
  wait_for "out/$1" || fail "run A made no out/$1"
  a_file=$(stat -c %i "out/$1" 2>/dev/null)
  slow_syncs 0 in-b > stdout 2> stderr; status=$?
}
# A's file was left as it was, and A places its own output and counts it.
expect_first_run_placed() { # NAME
  [ "$(stat -c %i "out/$1" 2>/dev/null)" = "$a_file" ] || fail "run B touched A's out/$1"
  wait $a; status=$?
  expect_status 1
  chmod 755 out
  expect_no_working_files in-a in-b out
  mkdir ref-in ref-out && cp in-a/Door.fdc ref-in/ && "$tool" ref-in ref-out "$version" > /dev/null
  cmp -s ref-out/Door.fdc out/Door.fdc || fail "the output is not run A's complete one"
}

# B finds A's temporary file under the name it would create: message 12, and A's file stays.
begin_case name-taken-while-it-waits
mkdir in-a in-b out
cp "$fixture/Door.fdc" in-a/Door.fdc
cp "$fixture/Lamp.fdc" in-b/Door.fdc
race_for Door.fd_
expect_status 0
{ run_header in-b out
  echo "TarvexCov: analysing Door.fdc"
  echo "TarvexCov: Unable to create a temporary file on the current directory!"
  echo "TarvexCov: 0 FDC Files updated"; } > expected
expect_diagnostics "out/Door.fd_: File exists"
expect_stdout
expect_first_run_placed Door.fd_
{ run_header in-a out
  echo "TarvexCov: analysing Door.fdc"
  summary_Door
  echo "TarvexCov: 1 FDC Files updated"; } > expected
mv stdout.a stdout && mv stderr.a stderr
expect_stdout

# The same for the working file of an output assembled from two sections: message 13. A
# leftover working file is removed before a file is converted only where the folder is locked.
begin_case working-name-taken
mkdir in-a in-b out
cat "$fixture/Door.fdc" "$fixture/Door.fdc" > in-a/Door.fdc
cp in-a/Door.fdc in-b/Door.fdc
race_for Door.fd~
expect_status 0
{ run_header in-b out
  echo "TarvexCov: analysing Door.fdc"
  echo "TarvexCov: Unable to create the file out/Door.fdc !"
  summary_Door
  summary_Door
  echo "TarvexCov: 0 FDC Files updated"; } > expected
expect_diagnostics "out/Door.fd~: File exists"
expect_stdout
expect_first_run_placed Door.fd~

finish
