#!/usr/bin/env bash
# End-to-end golden scenarios: run-golden.sh TOOL [--regenerate] SCENARIO_DIR...
# Each scenario folder (under tests/golden, and each bundled example) holds:
#   version        the version argument (first line; "-" runs without arguments)
#   args           optional: the arguments instead, one a line (for "in in 6.5.341.0")
#   in/            the input folder
#   out-before/    optional: the output folder as an earlier run left it
#   no-out-dir     optional: the output folder does not exist
#   expected/      stdout, status, out/ (the output folder afterwards) and, when a report is
#                  left, report (the content of tvxcovstat.cov)
# The tool runs in a scratch folder as `TarvexCov in out <version>`. Afterwards the input
# files must be byte-identical, no working file may be left, and everything else must match
# expected/. With --regenerate, expected/ is rewritten from the run for review in git diff.
set -uo pipefail
tool=$(realpath "$1"); shift
regenerate=0
if [ "${1:-}" = "--regenerate" ]; then regenerate=1; shift; fi
failures=0
for dir in "$@"; do
  dir=$(realpath "$dir")
  name=$(basename "$dir")
  work=$(mktemp -d)
  cp -r "$dir/in" "$work/in" 2>/dev/null || mkdir "$work/in"
  if [ -d "$dir/out-before" ]; then cp -r "$dir/out-before" "$work/out"
  elif [ ! -e "$dir/no-out-dir" ]; then mkdir "$work/out"; fi
  if [ -f "$dir/args" ]; then mapfile -t args < "$dir/args"
  else
    version=$(head -n 1 "$dir/version")
    if [ "$version" = "-" ]; then args=(); else args=(in out "$version"); fi
  fi
  (cd "$work" && "$tool" "${args[@]}" > "$work/stdout"; echo $? > "$work/status")
  report=$work/in/tvxcovstat.cov
  if [ $regenerate -eq 1 ]; then
    rm -rf "$dir/expected" && mkdir -p "$dir/expected"
    cp "$work/stdout" "$work/status" "$dir/expected/"
    [ -f "$report" ] && cp "$report" "$dir/expected/report"
    [ -n "$(ls -A "$work/out" 2>/dev/null)" ] && cp -r "$work/out" "$dir/expected/out"
    echo "regenerated $name"
    rm -rf "$work"
    continue
  fi
  problems=()
  cmp -s "$work/stdout" "$dir/expected/stdout" || problems+=("stdout differs:
$(diff "$dir/expected/stdout" "$work/stdout" | head -n 20)")
  cmp -s "$work/status" "$dir/expected/status" || problems+=("exit status $(cat "$work/status"), expected $(cat "$dir/expected/status")")
  if [ -f "$dir/expected/report" ]; then
    cmp -s "$report" "$dir/expected/report" || problems+=("report differs or is missing")
  else
    [ -e "$report" ] && problems+=("a report was left that is not expected")
  fi
  [ -e "$work/in/tvxcovsync.cov" ] && problems+=("tvxcovsync.cov left behind")
  # The inputs are never changed; the report is checked above.
  if [ -d "$dir/in" ]; then
    diff -r -x tvxcovstat.cov "$dir/in" "$work/in" > /dev/null || problems+=("input folder changed")
  fi
  if [ -d "$dir/expected/out" ]; then
    diff -r "$dir/expected/out" "$work/out" > "$work/outdiff" || problems+=("output folder differs:
$(head -n 30 "$work/outdiff")")
  elif [ -n "$(ls -A "$work/out" 2>/dev/null)" ]; then
    problems+=("files were written to the output folder: $(ls -A "$work/out" | tr '\n' ' ')")
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    echo "FAIL $name"
    printf '  %s\n' "${problems[@]}"
  else
    echo "ok   $name"
  fi
  rm -rf "$work"
done
exit $((failures > 0))
