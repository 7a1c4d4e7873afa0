#!/usr/bin/env bash
# Faults on the output side: the output folder missing, read-only or a file, the disk full,
# the final rename failing, the input folder given as the output folder, and an existing
# report, which is kept and said. output-faults.sh TOOL
source "$(dirname "$0")/lib.sh"

# The output folder cannot take the temporary section file: each file stops there.
no_temporary_file() {
  { run_header in out
    echo "TarvexCov: analysing Door.fdc"
    echo "TarvexCov: Unable to create a temporary file on the current directory!"
    echo "TarvexCov: analysing Lamp.fdc"
    echo "TarvexCov: Unable to create a temporary file on the current directory!"
    echo "TarvexCov: 0 FDC Files updated"; } > expected
  expect_status 0
  expect_stdout
  expect_input_unchanged Door.fdc Lamp.fdc
  expect_report "TarvexCov: 0 FDC Files updated"$'\n'
  expect_no_working_files in
}

# An output folder that is missing or no folder is refused before any input is read: the
# folder and version messages, the reason on standard error, no report and no total.
output_folder_refused() { # REASON
  run_header in out > expected
  expect_status 0
  expect_diagnostics "output folder out: $1"
  expect_stdout
  expect_input_unchanged Door.fdc Lamp.fdc
  [ "$(ls -A in)" = "$(printf 'Door.fdc\nLamp.fdc')" ] || fail "in/ holds $(ls -A in)"
}

begin_case output-folder-missing
make_input Door.fdc Lamp.fdc
run_tool in out "$version"
output_folder_refused "No such file or directory"
[ -e out ] && fail "an output folder was made"

begin_case output-folder-read-only
make_input Door.fdc Lamp.fdc
make_previous Door.fdc
give_to_unprivileged
chmod 555 out
run_tool_unprivileged in out "$version"
expect_diagnostics "out/Door.fd_: Permission denied" "out/Lamp.fd_: Permission denied"
no_temporary_file
expect_previous Door.fdc
[ "$(ls -A out)" = Door.fdc ] || fail "the read-only folder changed: $(ls -A out)"

begin_case output-folder-is-a-file
make_input Door.fdc Lamp.fdc
echo "not a folder" > out
run_tool in out "$version"
output_folder_refused "Not a directory"
[ "$(cat out)" = "not a folder" ] || fail "the file named like the output folder changed"

# Writing fails with "no space left on device": a small file system as the output folder,
# filled up after the previous outputs were put there, for a section on its way to the
# working file (Door) and for one that would be moved into place as it is (Lamp).
begin_case disk-full
make_input Door.fdc Lamp.fdc
mkdir out
if mount -t tmpfs -o size=256k tarvexcov-full out 2>/dev/null; then
  make_previous Door.fdc
  make_previous Lamp.fdc
  dd if=/dev/zero of=out/filler bs=4k 2>/dev/null
  run_tool in out "$version"
  { run_header in out
    echo "TarvexCov: analysing Door.fdc"
    echo "TarvexCov: Unable to create the file out/Door.fdc !"
    summary_Door
    echo "TarvexCov: analysing Lamp.fdc"
    echo "TarvexCov: Unable to create the file out/Lamp.fdc !"
    summary_Lamp
    echo "TarvexCov: 0 FDC Files updated"; } > expected
  expect_status 0
  expect_diagnostics "out/Door.fd_: No space left on device" "out/Lamp.fd_: No space left on device"
  expect_stdout
  expect_input_unchanged Door.fdc Lamp.fdc
  expect_previous Door.fdc
  expect_previous Lamp.fdc
  expect_no_working_files in out
  umount out
else
  echo "note: no small file system can be mounted here; the file hooks' sweep shows a full disk"
fi

# One section of 1,200 transitions (about 200 KB converted), in in/Big.fdc; with an
# operation before its first state when the first argument is "inline", so that its STATE
# records are written inline (deferred otherwise).
big_transitions_input() {
  local behaviour=
  [ "${1-}" = inline ] && behaviour='@NODE TYPE=FUNCTION NAME="void _ZOVABehavior()"@Function'
  { cat <<HEAD
VE 3
FD 9
@RIK
   ("&Functions"=0,
    "-&Exits"=1),
    "Functions and exits"=0),
NODE TYPE=FILE NAME="Big.cpp"@@ALT@//{{{ZMT classifier 'House::Big'
${behaviour:+$behaviour
}//{{{ZMT state 'Idle'
@BRANCH MARK=TB ID=1 SUM=0@{
HEAD
    for i in $(seq 1 1200); do
      printf "//{{{ZMT transition 't%s'\n@BRANCH MARK=TB ID=%s SUM=1@{\n" "$i" "$i"
      printf "  step();\n}@/BRANCH@@/NODE@\n"
    done; } > in/Big.fdc
}

# in/Big.fdc converted into an out/ that is a file system of SIZE holding its previous output,
# with the given environment: the disk is full at a write of its temporary file, which gets
# "Unable to create", the reason, and nothing left behind; its summary counts STATES and
# TRANSITIONS.
#   big_on_full_disk SIZE STATES TRANSITIONS NOTE [VARIABLE=VALUE...]
big_on_full_disk() {
  local size=$1 states=$2 transitions=$3 note=$4; shift 4
  if ! mount -t tmpfs -o size="$size" tarvexcov-full out 2>/dev/null; then
    echo "note: no small file system can be mounted here; $note"
    return
  fi
  previous_text Big.fdc > out/Big.fdc
  HOME=$PWD env "$@" "$tool" in out "$version" > stdout 2> stderr
  status=$?
  { run_header in out
    echo "TarvexCov: analysing Big.fdc"
    echo "TarvexCov: Unable to create the file out/Big.fdc !"
    summary 0 "$states" 0 0 "$transitions" 0 0
    echo "TarvexCov: 0 FDC Files updated"; } > expected
  expect_status 0
  expect_diagnostics "out/Big.fd_: No space left on device"
  expect_stdout
  expect_previous Big.fdc
  expect_no_working_files in out
  [ "$(ls -A out)" = Big.fdc ] || fail "out/ holds $(ls -A out)"
  umount out
}

# A real full disk, where a small file system can be mounted: the previous output fits, the
# new one (about 200 KB) does not.
begin_case disk-full-small-file-system
mkdir -p in out
big_transitions_input deferred
big_on_full_disk 128k 1 1200 "the file hooks' sweep shows a full disk"

# A full disk met behind the scan: one big section, whose temporary file is written by a
# thread of its own once it has filled the section memory twice (8 MiB), on a file system
# of 12 MiB. Its first writes succeed; the disk is full at a write of that thread, and the
# file gets the same message, the same reason and the same clean-up as when the scan's own
# write meets it.
begin_case disk-full-behind-the-scan
mkdir -p in out
big_section_input inline 400000 > in/Big.fdc
big_on_full_disk 12m 1 1 "the unit tests fail the writes behind"

# The same with a section memory of 16 KiB, so that the section goes on to its temporary file
# and, past its first two buffers, is written there by a thread of its own behind the scan: as
# it is scanned (STATE records inline), or once it is read a second time to put its records in
# place (deferred). The full disk that thread meets is the file's failure all the same.
for mode in inline deferred; do
  begin_case "disk-full-written-behind-$mode"
  mkdir -p in out
  big_transitions_input "$mode"
  big_on_full_disk 128k 1 1200 "the file hooks' sweep shows a full disk" \
    TARVEXCOV_SECTION_MEMORY=16384
done

# A full disk met by the thread that writes the STATE records of a section read a second
# time behind the scan: 16,000 deferred states, each with a transition (about 1.4 MB of
# records, 3.5 MB in all), a section memory of 16 KiB, on a file system of 1 MiB. The
# records' first two buffers are the scan's own writes; past them the disk is full at a write
# of that thread, with the message, the reason and the clean-up of the scan's own failing
# write.
begin_case disk-full-records-written-behind
mkdir -p in out
{ large_section 7 | head -n 7
  awk 'BEGIN { for (i = 1; i <= 16000; i++)
    printf "//{{{ZMT state '"'"'S%d'"'"'\n@BRANCH MARK=TB ID=%d SUM=0@{\n//{{{ZMT transition '"'"'t%d'"'"'\n@BRANCH MARK=TB ID=%d0 SUM=1@{\n  step(%d);\n}@/BRANCH@@/NODE@\n", i, i, i, i, i }'
} > in/Big.fdc
big_on_full_disk 1m 16000 16000 "the unit tests fail the writes behind" \
  TARVEXCOV_SECTION_MEMORY=16384

# The final rename fails: folders stand where the output files would go. Door fails when
# its working file is moved, Lamp when its temporary file is.
begin_case final-rename-fails
make_input Door.fdc Lamp.fdc
mkdir -p out/Door.fdc out/Lamp.fdc
echo kept > out/Door.fdc/kept
run_tool in out "$version"
{ run_header in out
  echo "TarvexCov: analysing Door.fdc"
  summary_Door
  echo "TarvexCov: Unable to create the file out/Door.fdc !"
  echo "TarvexCov: analysing Lamp.fdc"
  summary_Lamp
  echo "TarvexCov: Unable to create the file out/Lamp.fdc !"
  echo "TarvexCov: 0 FDC Files updated"; } > expected
expect_status 0
expect_diagnostics "out/Door.fdc: Is a directory" "out/Lamp.fdc: Is a directory"
expect_stdout
expect_input_unchanged Door.fdc Lamp.fdc
[ "$(cat out/Door.fdc/kept)" = kept ] && [ -z "$(ls -A out/Lamp.fdc)" ] ||
  fail "the folders in the way changed"
expect_no_working_files in out
# Both streams in one: each reason follows its own file's message, also where the placing
# thread held the messages back.
rm -f in/tvxcovstat.cov
HOME=$PWD "$tool" in out "$version" > merged 2>&1
sed -e '/Unable to create the file out\/Door.fdc/a TarvexCov: out/Door.fdc: Is a directory' \
    -e '/Unable to create the file out\/Lamp.fdc/a TarvexCov: out/Lamp.fdc: Is a directory' \
    expected > expected-merged
cmp -s merged expected-merged || fail "standard output and error, merged, differ:
$(diff expected-merged merged | head -n 10)"

# The input is never written: the same folder twice, a link to the input folder, and an
# output file that is a link to its input. The folder name holds placeholder text and a byte
# that is no valid UTF-8; messages show it as it is.
same_file_case() { # DIR_OUT: the output folder argument
  local input=$'in %1 %s \xff'
  { run_header "$input" "$1"
    echo "TarvexCov: analysing Door.fdc"
    echo "TarvexCov: Unable to create the file $1/Door.fdc !"
    echo "TarvexCov: analysing Lamp.fdc"
    if [ "$1" = out ]; then
      summary_Lamp
      echo "TarvexCov: 1 FDC Files updated"
    else
      echo "TarvexCov: Unable to create the file $1/Lamp.fdc !"
      echo "TarvexCov: 0 FDC Files updated"
    fi; } > expected
  if [ "$1" = out ]; then
    expect_diagnostics "$1/Door.fdc: the input file itself, never written"
  else
    expect_diagnostics "$1/Door.fdc: the input file itself, never written" \
                       "$1/Lamp.fdc: the input file itself, never written"
  fi
  expect_stdout
  mv "$input" in && expect_input_unchanged Door.fdc Lamp.fdc
  expect_no_working_files in out
}
begin_case same-folder-twice
make_input Door.fdc Lamp.fdc && mv in $'in %1 %s \xff'
run_tool $'in %1 %s \xff' $'in %1 %s \xff' "$version"
expect_status 0
same_file_case $'in %1 %s \xff'
expect_report "TarvexCov: 0 FDC Files updated"$'\n'
[ "$(ls -A in)" = "$(printf 'Door.fdc\nLamp.fdc\ntvxcovstat.cov')" ] || fail "in/ holds $(ls -A in)"

begin_case link-to-the-input-folder
make_input Door.fdc Lamp.fdc && mv in $'in %1 %s \xff'
ln -s $'in %1 %s \xff' linked
run_tool $'in %1 %s \xff' linked "$version"
expect_status 0
same_file_case linked

begin_case output-file-links-to-its-input
make_input Door.fdc Lamp.fdc && mv in $'in %1 %s \xff'
mkdir out && ln -s $'../in %1 %s \xff/Door.fdc' out/Door.fdc
run_tool $'in %1 %s \xff' out "$version"
expect_status 1
same_file_case out
expect_new Lamp.fdc
[ -L out/Door.fdc ] || fail "the link was replaced"

# A report left by an earlier run is kept as it is, and the new one is not left behind.
begin_case existing-report
make_input Door.fdc Lamp.fdc
echo "report of an earlier run" > in/tvxcovstat.cov
mkdir out
run_tool in out "$version"
cp "$reference/stdout" expected
expect_status 2
expect_diagnostics "in/tvxcovstat.cov: kept from an earlier run; remove it to keep this run's report"
expect_stdout
expect_report "report of an earlier run"$'\n'
expect_input_unchanged Door.fdc Lamp.fdc
expect_new Door.fdc
expect_new Lamp.fdc
expect_no_working_files in out

# The sync made behind the writer of a big output meets a write-back error (the first sync off
# the main thread fails with EIO, through a preloaded library); the file's own sync later
# succeeds, as the system tells such an error only once. The output is not moved into place
# nor counted, and the reason is given.
begin_case sync-behind-fails
if shim_for failing_sync_behind; then
  mkdir in
  big_section_input inline 260000 > in/Big.fdc  # 12.4 MiB
  make_previous Big.fdc
  run_tool_preloaded --jobs 1 in out "$version"
  { run_header in out
    echo "TarvexCov: analysing Big.fdc"
    summary_Door
    echo "TarvexCov: Unable to create the file out/Big.fdc !"
    echo "TarvexCov: 0 FDC Files updated"; } > expected
  expect_status 0
  expect_diagnostics "out/Big.fd_: Input/output error"
  expect_stdout
  expect_previous Big.fdc
  expect_no_working_files in out
fi

# No thread can be started (a process limit of one for the user): the outputs are placed by
# the scan itself, with the same messages and the same count. (A sanitizer's own threads
# cannot start under that limit either: a sanitized build skips the case.)
begin_case no-thread-for-placing
if sanitized; then
  echo "note: the tool is built with a sanitizer; skipped"
elif [ "$(id -u)" = 0 ] && command -v prlimit > /dev/null; then
  make_input Door.fdc Lamp.fdc
  mkdir out
  give_to_unprivileged
  HOME=$PWD "${unprivileged[@]}" prlimit --nproc=1 "$tool" in out "$version" > stdout 2> stderr
  status=$?
  cp "$reference/stdout" expected
  expect_status 2
  expect_stdout
  expect_new Door.fdc
  expect_new Lamp.fdc
  expect_no_working_files in out
else
  echo "note: a process limit needs root to try as another user; skipped"
fi

# The same limit on a file of two big sections whose STATE records are deferred, each read
# twice and appended to the working file: with no thread to write behind the scan, the scan
# writes the sections and their records itself, the same bytes with the same messages.
begin_case no-thread-for-writing-behind
if sanitized; then
  echo "note: the tool is built with a sanitizer; skipped"
elif [ "$(id -u)" = 0 ] && command -v prlimit > /dev/null; then
  mkdir in out alone alone/in alone/out
  { big_section_input deferred 400000; big_section_input deferred 400000; } > in/Big.fdc
  cp in/Big.fdc alone/in/
  (cd alone && "$tool" in out "$version" > stdout)
  give_to_unprivileged
  HOME=$PWD "${unprivileged[@]}" prlimit --nproc=1 "$tool" in out "$version" > stdout 2> stderr
  status=$?
  cp alone/stdout expected
  expect_status 1
  expect_stdout
  cmp -s alone/out/Big.fdc out/Big.fdc || fail "out/Big.fdc is not what a run with threads writes"
  expect_no_working_files in out
else
  echo "note: a process limit needs root to try as another user; skipped"
fi

finish
