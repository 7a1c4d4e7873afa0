#!/usr/bin/env bash
# Installs what is missing, builds, and runs TarvexCov on each bundled example folder; each
# run's output folder, standard output and exit status are compared with the example's
# expected/ folder, and any difference fails this script. The runs are left in
# ${EXAMPLES_OUT:-a new temporary folder}/<example>: in/, out/, stdout, status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -n "${EXAMPLES_OUT:-}" ]; then
  out=$EXAMPLES_OUT
else
  out=$(mktemp -d "${TMPDIR:-/tmp}/tarvexcov-examples.XXXXXX")
fi
mkdir -p "$out"
examples=(examples/*/)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
bash tests/golden/run-golden.sh --keep "$out" build/TarvexCov -- "${examples[@]}" | tee "$log"
status=${PIPESTATUS[0]}
set -e
matched=$(grep -c '^ok ' "$log" || true)
echo "examples: $matched of ${#examples[@]} match their expected/ folder; the runs are in $out"
[ "$status" -eq 0 ] && [ "$matched" -eq ${#examples[@]} ]
