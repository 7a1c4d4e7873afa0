#!/usr/bin/env bash
# The run's summary for machines (--json FILE), with one job and with eight: what it says of
# each kind of file (updated, up to date, without model element, unreadable, unplaceable, a
# name that is not UTF-8), that it changes nothing else the run does, that it replaces an
# earlier summary, that a summary that cannot be placed is said, and that an interrupted run
# places none and leaves no working file. summary.sh TOOL
source "$(dirname "$0")/lib.sh"
command -v jq > /dev/null || { echo "skip faults.summary: jq is missing"; exit 77; }

# Each file's name, outcome, section results and failures (message number and reason), then
# the totals and the status: the summary in lines a case compares.
digest() { # SUMMARY
  jq -r '(.files[] | [.name, (.name_hex // "-"), .outcome, (.sections | map(.result) | join(",")),
                      (.failures | map("\(.message_number) \(.path): \(.reason)") | join(";"))]
                     | join(" | ")),
         (.totals | tostring), "status \(.status): \(.reason)", .version, .marker_syntax' "$1"
}

raw=$'Raw\xff\x01.fdc'
for jobs in 1 8; do
  # Door converted, Lamp up to date (its output is that of an earlier run), a file without
  # model element, one that cannot be read (a FIFO), one whose output cannot be placed (a
  # folder holds its name), and a name with a byte that is not UTF-8 and a control byte.
  lay_out_mixed() {
    make_input Door.fdc Lamp.fdc && mkdir out
    cp "$reference/out/Lamp.fdc" out/
    printf 'VE 3\nFD 1\nno element here\n' > in/Plain.fdc
    cp in/Plain.fdc "in/$raw"
    cp "$fixture/Door.fdc" in/Stuck.fdc && mkdir out/Stuck.fdc
    mkfifo in/Pipe.fdc
  }
  begin_case "mixed-folder-jobs$jobs"
  lay_out_mixed
  HOME=$PWD "$tool" --jobs "$jobs" --strict in out "$version" > plain.stdout 2> plain.stderr
  plain_status=$?
  mv in/tvxcovstat.cov plain.report && mv out plain.out && rm -rf in
  lay_out_mixed
  echo "an earlier summary" > summary.json
  run_tool --jobs "$jobs" --strict --json summary.json in out "$version"
  # The summary changes nothing else.
  cmp -s stdout plain.stdout || fail "stdout differs from the run without --json"
  cmp -s stderr plain.stderr || fail "stderr differs from the run without --json"
  [ "$status" = "$plain_status" ] || fail "status $status, without --json $plain_status"
  cmp -s in/tvxcovstat.cov plain.report || fail "the report differs from the run without --json"
  diff -r out plain.out > /dev/null || fail "the outputs differ from the run without --json"
  expect_status 1
  expect_no_working_files in out .
  digest summary.json > got || fail "the summary is not JSON: $(head -c 200 summary.json)"
  cat > want <<WANT
Door.fdc | - | updated | elements | 
Lamp.fdc | - | up-to-date | up-to-date | 
Pipe.fdc | - | failed |  | 11 in/Pipe.fdc: not a regular file
Plain.fdc | - | no-model-element | no-model-element | 
Raw�\u0001.fdc | 526177ff012e666463 | no-model-element | no-model-element | 
Stuck.fdc | - | failed | elements | 13 out/Stuck.fdc: Is a directory
{"files":6,"updated":1,"up_to_date":1,"no_model_element":2,"failed":2,"sections":5,"operations":0,"states":2,"entry_actions":0,"exit_actions":0,"transitions":2,"guards":0,"choice_points":0}
status 1: not every file was converted: 1 read failure, 1 write or placement failure
6.5.341.0
element-markers
WANT
  # jq writes the control byte as it is; the file holds it escaped, as JSON must.
  sed -i 's/\\u0001/\x01/' want
  cmp -s got want || fail "the summary says:
$(diff want got | cat -A | head -n 20)"
  grep -qF $'"Raw\xef\xbf\xbd\\u0001.fdc"' summary.json ||
    fail "the raw name is not escaped: $(grep -a Raw summary.json | cat -A)"

  # --quiet shows less, but the summary says the same.
  rm -rf in out && lay_out_mixed
  run_tool --jobs "$jobs" --strict --quiet --json quiet.json in out "$version"
  cmp -s quiet.json summary.json || fail "the summary differs with --quiet: $(diff quiet.json summary.json | head -n 5)"

  # A run that ends before its files (a rejected version) still says so, and a summary
  # that cannot be created is said on standard error and fails a strict run.
  begin_case "rejected-version-jobs$jobs"
  make_input Door.fdc && mkdir out
  run_tool --jobs "$jobs" --json summary.json in out 1.2.3.4
  [ "$(jq -c '[.status, .marker_syntax, .totals.files]' summary.json)" = '[2,null,0]' ] ||
    fail "the summary of a rejected version: $(cat summary.json)"
  begin_case "summary-not-placed-jobs$jobs"
  make_input Door.fdc && mkdir out
  run_tool --jobs "$jobs" --strict --json missing/summary.json in out "$version"
  expect_status 1
  expect_new Door.fdc
  [ -e in/tvxcovstat.cov ] || fail "no report was placed"
  grep -qx 'TarvexCov: missing/summary.json.tvxcov~: No such file or directory' stderr &&
    grep -qx 'TarvexCov: the summary could not be created or placed' stderr ||
    fail "stderr does not say why: $(cat stderr)"
done

# An interrupt just before the run's commit point (SIGTERM as the report is synced, sent by
# strace): no summary placed, the earlier one kept, no working file left.
if command -v strace > /dev/null && strace -f -qq -o /dev/null true 2> /dev/null; then
  begin_case interrupted-before-commit
  make_input Door.fdc && mkdir out
  echo "an earlier summary" > summary.json
  HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 env --default-signal \
    strace -f -qq -o /dev/null -e trace=fdatasync -e inject=fdatasync:signal=TERM:when=1 \
    "$tool" --jobs 1 --json summary.json in out "$version" > stdout 2> stderr &
  wait $! 2> /dev/null; status=$?
  expect_status 143
  [ "$(cat summary.json)" = "an earlier summary" ] || fail "the earlier summary was replaced"
  [ -e in/tvxcovstat.cov ] && fail "a report was placed"
  expect_no_working_files in out .
else
  echo "note: strace cannot trace here: the interrupted case is left out"
fi
finish
