#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. CI runs exactly this.
# Each step starts with a banner ("step 4 of 7: Debian package"); the last line says that all
# steps passed, or which one failed. Each step's own output (ctest's closing lines included)
# stays as it is.
set -uo pipefail
cd "$(dirname "$0")/.."
steps=(
  "dependencies|bash scripts/install-deps.sh"
  # Every warning fails the build here, so none creeps in.
  "plain build|bash scripts/build.sh -DCMAKE_CXX_FLAGS=-Werror"
  "test suite, plain build|ctest --test-dir build --output-on-failure -j $(nproc)"
  "Debian package|bash scripts/test-package.sh"
  "arm64 package under qemu|bash scripts/test-arm64.sh"
  "Windows ZIP under wine|bash scripts/test-windows.sh"
  # The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and under
  # ThreadSanitizer.
  "test suite, sanitized builds|bash scripts/run-sanitized-tests.sh"
  # A one-minute fuzz run of the section loop and the catalogue reader; any finding fails it.
  "fuzzing|bash scripts/fuzz.sh 60"
)
total=${#steps[@]}
for i in "${!steps[@]}"; do
  name=${steps[$i]%%|*}
  command=${steps[$i]#*|}
  echo "=== step $((i + 1)) of $total: $name"
  if ! bash -c "$command"; then
    echo "=== FAILED: step $((i + 1)) of $total ($name); the steps after it were not run"
    exit 1
  fi
done
echo "=== all $total steps passed"
