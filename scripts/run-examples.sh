#!/usr/bin/env bash
# Installs what is missing, builds, and runs TarvexCov on each bundled example folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
for example in examples/*/; do
  name=$(basename "$example")
  version=$(cat "$example/version")
  out=${EXAMPLES_OUT:-/tmp/tarvexcov-examples}/$name
  rm -rf "$out" && mkdir -p "$out"
  work=$(mktemp -d) && cp -r "$example/in" "$work/in"
  echo "== $name (version $version): output in $out"
  set +e
  build/TarvexCov "$work/in" "$out" "$version"
  status=$?
  set -e
  echo "   exit status $status"
  rm -rf "$work"
done
