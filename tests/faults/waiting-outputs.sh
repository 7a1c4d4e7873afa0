#!/usr/bin/env bash
# Outputs that still wait to be moved into place never change what a later file of the run
# sees: not when the process may open only a few files (each waiting output holds one), and
# not when a later file reaches an earlier output through a symbolic link. Every case must
# show what a run that places each file before the next one shows. waiting-outputs.sh TOOL
source "$(dirname "$0")/lib.sh"

# Two hundred copies of one file, converted at open-file limits from the lowest at which a
# run placing one file at a time gets through up to the default: each run makes every output
# and shows the same messages as a run without a limit.
begin_case low-descriptor-limits
mkdir in
for i in $(seq -w 1 200); do cp "$fixture/Door.fdc" "in/Door$i.fdc"; done
mkdir out-unlimited
run_tool in out-unlimited "$version"
sed 's/out-unlimited/out/' stdout > expected
limits="10 20 40 70"
# A sanitizer's own runtime needs descriptors of its own: it cannot check a run at 10.
if sanitized; then
  limits="20 40 70"
  echo "note: a sanitized build, so the limit of 10 descriptors is left out"
fi
for limit in $limits; do
  rm -rf out in/tvxcovstat.cov && mkdir out
  (ulimit -n "$limit" && HOME=$PWD exec "$tool" in out "$version") > stdout 2> stderr
  status=$?
  expect_status 200
  expect_stdout
  diff -r -q out-unlimited out > /dev/null || fail "at $limit open files the outputs differ:
$(diff -r -q out-unlimited out | head -n 5)"
  expect_no_working_files in out
done

# A later input is a link to an earlier file's output: it reads that output as the run left
# it, the new one. Before, it read the previous output (an FDC file with elements of its own).
begin_case input-links-to-an-earlier-output
mkdir in out
cp "$fixture/Door.fdc" in/a.fdc
cp "$fixture/Lamp.fdc" out/a.fdc
ln -s ../out/a.fdc in/b.fdc
run_tool in out "$version"
{ run_header in out
  echo "TarvexCov: analysing a.fdc"
  summary_Door
  echo "TarvexCov: analysing b.fdc"
  echo "TarvexCov: No States and Transitions ... "
  echo "TarvexCov: 1 FDC Files updated"; } > expected
expect_status 1
expect_stdout
cmp -s "$reference/out/Door.fdc" out/a.fdc || fail "a.fdc is not the new output"
[ -e out/b.fdc ] && fail "b.fdc was made from the previous output"
expect_no_working_files in out

# A later output entry is a link to an earlier file's output: its FD number is read from the
# new output, so the file is up to date. Before, the previous output's number was read, the
# file was converted again and the link replaced.
begin_case output-links-to-an-earlier-output
make_input Door.fdc
cp in/Door.fdc in/b.fdc
make_previous Door.fdc
ln -s Door.fdc out/b.fdc
run_tool in out "$version"
{ run_header in out
  echo "TarvexCov: analysing Door.fdc"
  summary_Door
  echo "TarvexCov: analysing b.fdc"
  echo "TarvexCov: the file is up to date"
  echo "TarvexCov: 1 FDC Files updated"; } > expected
expect_status 1
expect_stdout
expect_new Door.fdc
[ -L out/b.fdc ] || fail "the link b.fdc was replaced"
expect_no_working_files in out

finish
