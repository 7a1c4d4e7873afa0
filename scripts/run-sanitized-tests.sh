#!/usr/bin/env bash
# Builds the tool and the whole test suite with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer into ${SANITIZE_BUILD_DIR:-build-sanitize} and runs the suite;
# a warning fails the build, as in the plain build.
# Any report fails the test it occurs in: the tool writes nothing to stderr on its own but
# the diagnostics of a fault, which the tests that make one expect line by line. A failing
# suite says which build it was, after ctest's own closing lines.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZE_BUILD_DIR:-build-sanitize}
bash scripts/install-deps.sh
BUILD_DIR=$build bash scripts/build.sh -DTARVEXCOV_SANITIZE=address,undefined \
  -DCMAKE_CXX_FLAGS=-Werror
asan=detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1
export ASAN_OPTIONS=$asan:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "=== test suite under AddressSanitizer and UndefinedBehaviorSanitizer ($build)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || {
  echo "=== FAILED: the test suite under AddressSanitizer and UndefinedBehaviorSanitizer ($build)"
  exit 1
}

# The threads (placing, reading ahead, syncing behind) under ThreadSanitizer: the end-to-end
# scenarios and the tests of the rewriter, the reader and the syncs behind, which run them.
# (The two long process-level scenarios, concurrent runs and kills, add nothing a shorter run
# does not show about the threads.)
tsan_build=${TSAN_BUILD_DIR:-build-tsan}
BUILD_DIR=$tsan_build bash scripts/build.sh -DTARVEXCOV_SANITIZE=thread -DCMAKE_CXX_FLAGS=-Werror
echo "=== test suite under ThreadSanitizer ($tsan_build)"
TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --test-dir "$tsan_build" --output-on-failure \
  -j "$(nproc)" -R 'golden|faults|exit-status|FileRewriter|DurablePlacement|SyncBehind|LineReader' \
  -E 'concurrent-runs|kill-during' || {
  echo "=== FAILED: the test suite under ThreadSanitizer ($tsan_build)"
  exit 1
}
echo "=== the test suites under AddressSanitizer and ThreadSanitizer passed"
