#!/usr/bin/env bash
# Configures and builds TarvexCov into ${BUILD_DIR:-build} with ${JOBS:-all cores} parallel
# jobs; extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
