#!/usr/bin/env bash
# Builds the tool and the whole test suite with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer into ${SANITIZE_BUILD_DIR:-build-sanitize} and runs the suite;
# a warning fails the build, as in the plain build. Then the tests that run threads, under
# ThreadSanitizer, in ${TSAN_BUILD_DIR:-build-tsan}.
# Any report fails the test it occurs in (its status, or the fault scenario's check of the
# case's reports), and the suite: every report is kept in a file and shown. A failing suite
# says which build it was, after ctest's own closing lines.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZE_BUILD_DIR:-build-sanitize}
bash scripts/install-deps.sh
# Optimised a little, as sanitizer builds usually are, with the line tables that the reports'
# stack traces need: a build at -O2 -g spends most of its time on optimisation and debug
# information that the checks do not need.
sanitized=(-DCMAKE_CXX_FLAGS=-Werror "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
BUILD_DIR=$build bash scripts/build.sh -DTARVEXCOV_SANITIZE=address,undefined "${sanitized[@]}"
asan=detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1
# Every report goes to a file (log_path, one per process, in the build folder), so that none
# is lost where a test keeps only a status or a few lines of standard error; the fault
# scenarios keep theirs beside each case and show them with it. Each file left after a suite
# is shown, and fails the suite whatever its tests said.
reports_in() { # BUILD: the folder for the suite's reports, emptied
  local reports=$PWD/$1/sanitizer-reports
  rm -rf "$reports" && mkdir -m 1777 "$reports" && echo "$reports"
}
reports_found() { # FOLDER: shows each report, true when there is one
  local report found=1
  for report in "$1"/*; do
    [ -f "$report" ] || continue
    echo "=== sanitizer report $report:"
    cat "$report"
    found=0
  done
  return $found
}
# The variants of a scenario that change only the scan's lane are left out: the plain build
# holds their output to the other variants'; here the unit tests run every width of the byte
# searches and the plain scan beside the fast one, and the fuzzing of the section loop (with
# these checks too) holds the plain scan to the fast one. The scenarios run in their usual
# lane, with tiny buffers and with eight jobs.
lane_variants='^(golden-plain|golden-scalar|golden-sse2)\.'
echo "=== test suite under AddressSanitizer and UndefinedBehaviorSanitizer ($build)"
reports=$(reports_in "$build")
passed=true
ASAN_OPTIONS=$asan:detect_stack_use_after_return=1:log_path=$reports/report \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/report \
  bash scripts/run-ctest.sh --test-dir "$build" -E "$lane_variants" || passed=false
reports_found "$reports" && passed=false
$passed || {
  echo "=== FAILED: the test suite under AddressSanitizer and UndefinedBehaviorSanitizer ($build)"
  exit 1
}

# ThreadSanitizer: the unit tests that run threads (placing, reading ahead, syncing behind),
# and the end-to-end scenarios, which run the placing thread on every file. Left out: the
# variants of a scenario that change only the scan's lane (they run the same threads on the
# same files), the two long process-level scenarios, concurrent runs and kills, which add
# nothing a shorter run does not show about the threads, and the checks of the manual page
# and of an installed catalogue, which run no thread.
tsan_build=${TSAN_BUILD_DIR:-build-tsan}
BUILD_DIR=$tsan_build bash scripts/build.sh -DTARVEXCOV_SANITIZE=thread \
  -DTARVEXCOV_THREADED_TESTS_ONLY=ON "${sanitized[@]}"
echo "=== test suite under ThreadSanitizer ($tsan_build)"
left_out="$lane_variants|^vector-width\\.|concurrent-runs|kill-during|^manpage\$|^install\\."
reports=$(reports_in "$tsan_build")
passed=true
TSAN_OPTIONS=halt_on_error=1:exitcode=66:log_path=$reports/report \
  bash scripts/run-ctest.sh --test-dir "$tsan_build" -E "$left_out" || passed=false
reports_found "$reports" && passed=false
$passed || {
  echo "=== FAILED: the test suite under ThreadSanitizer ($tsan_build)"
  exit 1
}
echo "=== the test suites under AddressSanitizer and ThreadSanitizer passed"
