#!/usr/bin/env bash
# A run makes no system call per file that can only fail or that repeats one already made:
# in a fresh output folder no file looks for an output, a leftover or a link that no entry
# had when the run began, and each small output starts its write to the disk once. Counted
# under strace at one job and at eight, on a hundred small files; waits between threads
# (futex, whose count depends on the moment) are left out. needless-calls.sh TOOL
source "$(dirname "$0")/lib.sh"

if ! command -v strace > /dev/null || ! strace -f -qq -o /dev/null true 2> /dev/null; then
  echo "note: strace cannot trace here: the calls are not counted"
  exit 77
fi

files=100
# What a run makes once, whatever the files: the locale's files looked for, the report.
once=30

# calls_of SUMMARY SYSCALL: the calls strace's summary counts for SYSCALL, 0 if none.
calls_of() { awk -v name="$2" '$NF == name { n = $4 } END { print n + 0 }' "$1"; }
# The calls that failed, of every system call but the waits between threads.
failing_but_waits() {
  awk 'NF == 6 && $5 ~ /^[0-9]+$/ && $NF != "total" && $NF != "futex" { n += $5 }
       END { print n + 0 }' "$1"
}

for jobs in 1 8; do
  begin_case "fresh-output-folder-jobs-$jobs"
  mkdir in out
  for i in $(seq -w 1 "$files"); do cp "$fixture/Door.fdc" "in/Door$i.fdc"; done
  # LeakSanitizer cannot work under ptrace: a sanitized tool is traced without it.
  HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -f -qq -c -o summary "$tool" --jobs "$jobs" in out "$version" \
    > stdout 2> stderr
  status=$?
  expect_status "$files"
  failing=$(failing_but_waits summary)
  [ "$failing" -le "$once" ] ||
    fail "$failing calls failed for $files files (at most $once for the run itself):
$(awk 'NF == 6 && $5 ~ /^[0-9]+$/ && $NF != "futex"' summary)"
  writebacks=$(calls_of summary sync_file_range)
  [ "$writebacks" -le "$files" ] ||
    fail "$writebacks writes to the disk started for $files small outputs"
  for i in 001 050 100; do
    cmp -s "$reference/out/Door.fdc" "out/Door$i.fdc" || fail "out/Door$i.fdc differs"
  done
  expect_no_working_files in out
done

finish
