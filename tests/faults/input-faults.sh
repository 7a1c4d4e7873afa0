#!/usr/bin/env bash
# Faults on the input side: an input file that cannot be opened, a read-only input folder
# (no report), one that cannot be listed, one listed without descriptors left, an input whose
# reading fails, and folders named like FDC files. The first three also run with --strict.
# input-faults.sh TOOL
source "$(dirname "$0")/lib.sh"

# The same run with --strict: the same standard output, the status STATUS, and REASON as the
# last line of standard error.
expect_strict_rerun() { # STATUS REASON COMMAND...
  local strictStatus=$1 reason=$2; shift 2
  "$@" > strict-stdout 2> strict-stderr
  local seen=$?
  [ "$seen" = "$strictStatus" ] || fail "--strict exit status $seen, expected $strictStatus"
  cmp -s stdout strict-stdout || fail "--strict changed standard output"
  [ "$(tail -n 1 strict-stderr)" = "TarvexCov: $reason" ] ||
    fail "--strict reason: $(tail -n 1 strict-stderr)"
}

begin_case unreadable-input
make_input Door.fdc Lamp.fdc
make_previous Door.fdc
make_previous Lamp.fdc
give_to_unprivileged
chmod 000 in/Door.fdc
run_tool_unprivileged in out "$version"
# The same files to convert again, and no report yet.
make_previous Lamp.fdc && mv in/tvxcovstat.cov report
expect_strict_rerun 1 "not every file was converted: 1 read failure" \
  env HOME="$PWD" "${unprivileged[@]}" "$tool" --strict in out "$version"
chmod 644 in/Door.fdc
{ run_header in out
  echo "TarvexCov: analysing Door.fdc"
  echo "TarvexCov: Unable to open the file in/Door.fdc !"
  echo "TarvexCov: analysing Lamp.fdc"
  summary_Lamp
  echo "TarvexCov: 1 FDC Files updated"; } > expected
expect_status 1
expect_diagnostics "in/Door.fdc: Permission denied"
expect_stdout
expect_input_unchanged Door.fdc Lamp.fdc
expect_previous Door.fdc
expect_new Lamp.fdc
expect_no_working_files in out

# The report cannot be made in a read-only input folder: the run goes on without it, and the
# total goes to standard output only.
begin_case input-folder-read-only
make_input Door.fdc Lamp.fdc
make_previous Door.fdc
give_to_unprivileged
chmod 555 in
run_tool_unprivileged in out "$version"
# A strict run counts the missing report as a failure, converting the same files.
make_previous Door.fdc && rm -f out/Lamp.fdc
expect_strict_rerun 1 "the report could not be created or placed" \
  env HOME="$PWD" "${unprivileged[@]}" "$tool" --strict in out "$version"
chmod 755 in
cp "$reference/stdout" expected
expect_status 2
expect_diagnostics "in/tvxcovsync.cov: Permission denied"
expect_stdout
expect_input_unchanged Door.fdc Lamp.fdc
[ "$(ls -A in)" = "$(printf 'Door.fdc\nLamp.fdc')" ] || fail "in/ holds $(ls -A in)"
expect_new Door.fdc
expect_new Lamp.fdc
expect_no_working_files out

# An input folder that cannot be listed holds no FDC file as far as the tool can see.
begin_case input-folder-unlistable
make_input Door.fdc
make_previous Door.fdc
give_to_unprivileged
chmod 300 in
run_tool_unprivileged in out "$version"
expect_strict_rerun 2 "input folder in: Permission denied" \
  env HOME="$PWD" "${unprivileged[@]}" "$tool" --strict in out "$version"
chmod 755 in
{ run_header in out
  echo "TarvexCov: No FDC file found in in !"
  echo "TarvexCov: 0 FDC Files updated"; } > expected
expect_status 0
expect_stdout
expect_input_unchanged Door.fdc
[ "$(ls -A in)" = Door.fdc ] || fail "in/ holds $(ls -A in)"
expect_previous Door.fdc

# Out of descriptors while listing the input folder: message 7 as for an empty folder, but a
# strict run tells the system's reason, not that no FDC file was found. The limits tried
# start below what the tool needs to start, so that whatever it holds open before the
# listing, one of them leaves the listing without a descriptor.
begin_case input-folder-listed-without-descriptors
make_input Door.fdc
{ run_header in out
  echo "TarvexCov: No FDC file found in in !"
  echo "TarvexCov: 0 FDC Files updated"; } > expected
listedWithout=0
for limit in 4 5 6 7 8 9 10; do
  rm -rf out in/tvxcovstat.cov && mkdir out
  (ulimit -n "$limit"; HOME=$PWD exec "$tool" --strict in out "$version") > stdout 2> stderr
  status=$?
  # Only a run that reached the listing and found nothing is this case.
  grep -q "No FDC file found" stdout || continue
  listedWithout=$((listedWithout + 1))
  expect_status 2
  expect_diagnostics "input folder in cannot be listed: Too many open files"
  expect_stdout
  [ -z "$(ls -A out)" ] || fail "out/ holds $(ls -A out)"
done
[ "$listedWithout" -gt 0 ] || fail "no limit from 4 to 10 left the listing without a descriptor"
expect_input_unchanged Door.fdc

# Reading /proc/self/mem from its start fails with an I/O error: a read error on a file that
# opened fine. The output made so far is dropped; the previous one stays.
begin_case read-error
make_input Door.fdc
ln -s /proc/self/mem in/Memory.fdc
make_previous Memory.fdc
run_tool in out "$version"
{ run_header in out
  echo "TarvexCov: analysing Door.fdc"
  summary_Door
  echo "TarvexCov: analysing Memory.fdc"
  echo "TarvexCov: Unable to open the file in/Memory.fdc !"
  echo "TarvexCov: 1 FDC Files updated"; } > expected
expect_status 1
expect_diagnostics "in/Memory.fdc: Input/output error"
expect_stdout
expect_input_unchanged Door.fdc
expect_new Door.fdc
expect_previous Memory.fdc
expect_no_working_files in out

# Folders named like FDC files, and a link to one, are no input files: they are skipped
# and left as they are.
begin_case folders-named-like-fdc-files
make_input Door.fdc
mkdir in/Folder.fdc in/Other.FDC
cp "$fixture/Lamp.fdc" in/Folder.fdc/Lamp.fdc
ln -s Other.FDC in/Link.fdc
mkdir out
run_tool in out "$version"
{ run_header in out
  echo "TarvexCov: analysing Door.fdc"
  summary_Door
  echo "TarvexCov: 1 FDC Files updated"; } > expected
expect_status 1
expect_stdout
expect_input_unchanged Door.fdc
cmp -s "$fixture/Lamp.fdc" in/Folder.fdc/Lamp.fdc || fail "the folder's content changed"
[ "$(ls -A in/Other.FDC)" = "" ] || fail "the empty folder changed"
[ "$(ls out)" = "Door.fdc" ] || fail "unexpected output files: $(ls out)"
expect_new Door.fdc
expect_no_working_files in out

begin_case only-folders-named-like-fdc-files
mkdir -p in/Folder.fdc out
run_tool in out "$version"
{ run_header in out
  echo "TarvexCov: No FDC file found in in !"
  echo "TarvexCov: 0 FDC Files updated"; } > expected
expect_status 0
expect_stdout
[ "$(ls -A in out)" = "$(printf 'in:\nFolder.fdc\n\nout:')" ] ||
  fail "folders changed: $(ls -A in out)"

finish
