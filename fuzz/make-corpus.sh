#!/usr/bin/env bash
# Builds the seed corpus of the fuzz target from the input files of the golden scenarios and
# the bundled examples: make-corpus.sh DIR. Each seed is the FDC file behind one byte that
# names the marker syntax of the scenario's version (see fdc_rewrite_fuzzer.cc); each file
# is also seeded once more as if its output were up to date. With a second folder
# (make-corpus.sh DIR FOLDERS) the folder target's seeds go there too: each scenario's input
# files in one seed, behind the syntax byte, with a byte 0x1e between files (see
# fdc_folder_fuzzer.cc).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
folders=${2:-}
mkdir -p "$out"
[ -z "$folders" ] || mkdir -p "$folders"
syntax_byte() {  # the marker syntax of an accepted version, as the tool chooses it
  local major minor build rest
  IFS=. read -r major minor build rest <<<"$1"
  if [ "$major.$minor" != 6.4 ]; then echo 2
  elif [ "$build" -lt 156 ]; then echo 0
  elif [ "$build" -lt 345 ]; then echo 1
  else echo 2; fi
}
n=0
for scenario in "$root"/tests/golden/*/ "$root"/examples/*/; do
  [ -f "$scenario/args" ] && [ -d "$scenario/in" ] || continue
  # The scenarios run as `in out <version>` with a version that may be accepted: it tells the
  # syntax of their inputs.
  mapfile -t args < "$scenario/args"
  [ ${#args[@]} = 3 ] && [ "${args[0]}" = in ] && [ "${args[1]}" = out ] &&
    [[ ${args[2]} == [0-9]* ]] || continue
  byte=$(syntax_byte "${args[2]}")
  for file in "$scenario"/in/*; do
    [ -f "$file" ] || continue
    for flag in 0 128; do
      n=$((n + 1))
      { printf "\\$(printf '%03o' $((byte + flag)))"; cat "$file"; } > "$out/seed-$n"
    done
  done
  [ -n "$folders" ] || continue
  { printf "\\$(printf '%03o' "$byte")"
    first=1
    for file in "$scenario"/in/*; do
      [ -f "$file" ] || continue
      [ $first -eq 1 ] || printf '\036'
      first=0
      cat "$file"
    done; } > "$folders/seed-$(basename "$scenario")"
done
echo "$n seeds in $out"
