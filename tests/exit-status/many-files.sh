#!/usr/bin/env bash
# 256 updated files: the total line shows 256, while the exit status stops at 254 so that it
# can neither wrap to 0 nor read as the rejected version's 255.
set -euo pipefail
tool=$1 example=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out"
for i in $(seq -w 1 256); do cp "$example" "$work/in/f$i.fdc"; done
status=0
(cd "$work" && "$tool" in out 6.5.341.0 > stdout) || status=$?
[ "$status" -eq 254 ] || { echo "exit status $status, expected 254"; exit 1; }
[ "$(tail -n 1 "$work/stdout")" = "TarvexCov: 256 FDC Files updated" ] || { tail -n 1 "$work/stdout"; exit 1; }
[ "$(ls "$work/out" | wc -l)" -eq 256 ] || { echo "not every output was written"; exit 1; }
echo "256 files: total 256, exit status 254"
