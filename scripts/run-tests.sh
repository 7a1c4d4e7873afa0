#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. CI runs exactly this.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every warning fails the build here, so none creeps in.
bash scripts/build.sh -DCMAKE_CXX_FLAGS=-Werror
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/test-package.sh
bash scripts/test-windows.sh
# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then a one-minute
# fuzz run of the section loop and the catalogue reader; either fails the run on any finding.
bash scripts/run-sanitized-tests.sh
bash scripts/fuzz.sh 60
