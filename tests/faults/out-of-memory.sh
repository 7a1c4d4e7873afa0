#!/usr/bin/env bash
# Memory running out while a section's elements are listed: the run ends with status 255,
# the output files are the previous ones or complete new ones, and no working file and no
# half-written report are left. out-of-memory.sh TOOL
# The limit is an address-space limit (ulimit -v), which the shadow memory of a sanitizer
# cannot run under: a sanitized build skips this scenario.
source "$(dirname "$0")/lib.sh"
if sanitized; then
  echo "skipped: the tool is built with ${TARVEXCOV_SANITIZE}"
  exit 77
fi

begin_case out-of-memory
make_input Door.fdc
make_previous Door.fdc
make_previous Many.fdc
# One section listing 2.5 million states: about 180 MB of elements.
{ cat <<'HEAD'
VE 3
FD 8
@RIK
   ("&Functions"=0,
    "-&Exits"=1),
    "Functions and exits"=0),
NODE TYPE=FILE NAME="Many.cpp"@@ALT@//{{{ZMT classifier 'House::Many'
HEAD
  yes "//{{{ZMT state 'On'
@BRANCH MARK=TB ID=5 SUM=0@{" | head -n 5000000; } > in/Many.fdc
cp in/Many.fdc Many.input
# The smallest of some address-space limits under which the tool converts a small file.
limit=
for kb in 80000 100000 120000 160000; do
  mkdir probe-in probe-out && cp "$fixture/Door.fdc" probe-in/
  (ulimit -v "$kb"; exec "$tool" probe-in probe-out "$version") > /dev/null 2>&1
  probe=$?
  rm -rf probe-in probe-out
  if [ "$probe" = 1 ]; then limit=$kb; break; fi
done
[ -n "$limit" ] || { echo "FAIL: the tool does not start under 160 MB of address space"; exit 1; }
echo "address space limited to $limit KB"
(ulimit -v "$limit"; HOME=$PWD exec "$tool" in out "$version") > stdout 2> stderr
status=$?
{ run_header in out
  echo "TarvexCov: analysing Door.fdc"
  summary_Door
  echo "TarvexCov: analysing Many.fdc"; } > expected
expect_status 255
expect_stdout
expect_input_unchanged Door.fdc
cmp -s Many.input in/Many.fdc || fail "input Many.fdc changed"
expect_new Door.fdc
expect_previous Many.fdc
expect_no_working_files in out
[ -e in/tvxcovstat.cov ] && fail "a half-written report took the final name"

# With --strict the same run ends with 2 and says why.
(ulimit -v "$limit"; HOME=$PWD exec "$tool" --strict in out "$version") > stdout 2> stderr
status=$?
expect_status 2
[ "$(tail -n 1 stderr)" = "TarvexCov: out of memory" ] ||
  fail "--strict reason: $(tail -n 1 stderr)"
finish
