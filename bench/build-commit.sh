#!/usr/bin/env bash
# Builds the TarvexCov of a git revision into DIR (Release, benchmark tools on, no tests), so
# that `bench/run --compare DIR` can time it beside the current build, for example against
# the last landed commit before a change:
#
#   bench/build-commit.sh REV DIR        e.g. bench/build-commit.sh f691b4f /tmp/tvx-before
#
# The revision's files are taken with `git archive` into a temporary folder that is deleted
# afterwards; the working tree is left as it is. DIR/revision names the commit built.
# ${JOBS:-6} parallel jobs. A revision whose CMake has no TARVEXCOV_BENCH option builds its
# benchmark tools anyway; bench/run needs only the compared build's TarvexCov.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then sed -n '2,11p' "$0" >&2; exit 2; fi
rev=$1
dir=$2
commit=$(git rev-parse --verify "$rev^{commit}")
source=$(mktemp -d /tmp/tarvexcov-source-XXXXXX)
trap 'rm -rf "$source"' EXIT
git archive "$commit" | tar -x -C "$source"
mkdir -p "$dir"
cmake -S "$source" -B "$dir" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DTARVEXCOV_BENCH=ON \
  -DTARVEXCOV_TESTS=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-6}" >/dev/null
echo "$(git log -1 --format='%h %s' "$commit")" > "$dir/revision"
echo "built $(cat "$dir/revision") into $dir"
