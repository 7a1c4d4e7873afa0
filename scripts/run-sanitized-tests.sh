#!/usr/bin/env bash
# Builds the tool and the whole test suite with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer into ${SANITIZE_BUILD_DIR:-build-sanitize} and runs the suite;
# a warning fails the build, as in the plain build. Then the tests that run threads, under
# ThreadSanitizer, in ${TSAN_BUILD_DIR:-build-tsan}.
# Any report fails the test it occurs in: the tool writes nothing to stderr on its own but
# the diagnostics of a fault, which the tests that make one expect line by line. A failing
# suite says which build it was, after ctest's own closing lines.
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
# The variants of a scenario that change only the scan's lane are left out: the plain build
# holds their output to the other variants'; here the unit tests run every width of the byte
# searches and the plain scan beside the fast one, and the fuzzing of the section loop (with
# these checks too) holds the plain scan to the fast one. The scenarios run in their usual
# lane, with tiny buffers and with eight jobs.
lane_variants='^(golden-plain|golden-scalar|golden-sse2)\.'
echo "=== test suite under AddressSanitizer and UndefinedBehaviorSanitizer ($build)"
ASAN_OPTIONS=$asan:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash scripts/run-ctest.sh --test-dir "$build" -E "$lane_variants" || {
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
TSAN_OPTIONS=halt_on_error=1:exitcode=66 bash scripts/run-ctest.sh --test-dir "$tsan_build" \
  -E "$left_out" || {
  echo "=== FAILED: the test suite under ThreadSanitizer ($tsan_build)"
  exit 1
}
echo "=== the test suites under AddressSanitizer and ThreadSanitizer passed"
