#!/usr/bin/env bash
# Runs ctest with --output-on-failure and the given arguments, as many tests at a time as
# there are cores and two more (the long fault scenarios mostly wait for the tool), its output
# and closing lines as they are, and then names each test it skipped with the reason the test
# gave, one line each:
#   skip <test>: <reason>
# (a script's "skipped: ..." line, the message of GoogleTest's GTEST_SKIP, or else what ctest
# noted). The status is ctest's.
set -uo pipefail
junit=$(mktemp)
trap 'rm -f "$junit"' EXIT
ctest --output-on-failure -j $(($(nproc) + 2)) "$@" --output-junit "$junit"
status=$?
# ctest's JUnit file holds each test's output; a skipped test has status="notrun".
awk '
  function unescape(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  /<testcase / {
    name = ""; noted = ""; reason = ""; previous = ""; output = 0
    skipped = $0 ~ /status="notrun"/
    if (match($0, / name="[^"]*"/)) name = substr($0, RSTART + 7, RLENGTH - 8)
    next
  }
  skipped && /<skipped message="/ {
    match($0, /message="[^"]*"/); noted = substr($0, RSTART + 9, RLENGTH - 10)
  }
  skipped && /<system-out>/ { output = 1; sub(/.*<system-out>/, "") }
  skipped && output {
    line = $0
    if (sub(/<\/system-out>.*/, "", line)) output = 0
    if (reason == "" && line ~ /^skipped: /) reason = substr(line, 10)
    else if (reason == "" && previous ~ /: Skipped$/ && line != "") reason = line
    if (line != "") previous = line
  }
  skipped && /<\/testcase>/ {
    if (reason == "") reason = noted
    print "skip " unescape(name) ": " unescape(reason)
    skipped = 0
  }
' "$junit"
exit "$status"
