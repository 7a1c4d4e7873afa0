#!/usr/bin/env bash
# Prints the tool's peak memory (resident set, from GNU time) on inputs that could make it
# grow: a 100 MB single line, many files, many sections, one section of many elements, and
# folders of files large enough to fill what the workers may convert ahead, each with every
# count of jobs given. memory-bound.sh [TOOL [JOBS...]]; TOOL defaults to build/TarvexCov,
# JOBS to "1 8 64". Figures only, no verdict.
set -eu  # no pipefail: the generators end their pipes early on purpose
cd "$(dirname "$0")/.."
tool=$(realpath "${1:-build/TarvexCov}")
shift || true
jobs_list=${*:-1 8 64}
bash scripts/install-deps.sh time
work=$(mktemp -d /tmp/tarvexcov-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT
# A section prologue that reaches the body of the node tree, its line end kept.
prologue=$(cat tests/faults/fixture/prologue.txt; echo x) && prologue=${prologue%x}
section="$prologue//{{{ZMT state 'Idle'
@BRANCH MARK=TB ID=1 SUM=0@{
//{{{ZMT transition 'go'
@BRANCH MARK=TB ID=2 SUM=1@{
  step();
}@/BRANCH@@/NODE@
"
measure() { # LABEL: runs the tool on $work/in, prints the input size and the peaks
  local size rss jobs line
  size=$(find "$work/in" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')
  line=$(printf '%-40s %12s bytes in ' "$1" "$size")
  for jobs in $jobs_list; do
    rm -rf "$work/out" && mkdir "$work/out"
    # The exit status is the count of files updated, not a failure.
    rss=$(cd "$work" && { /usr/bin/time -f %M "$tool" --jobs "$jobs" in out 6.5.341.0 2>&1 \
            >/dev/null || true; } | tail -n 1)
    line+=$(printf ' %8s KB peak (--jobs %s)' "$rss" "$jobs")
  done
  echo "$line"
  rm -rf "$work/in"
}

mkdir "$work/in" && printf '%s' "$section" > "$work/in/One.fdc"
measure "one small file"

pad() { printf "%${1}s" "" | tr ' ' "$2"; }
unit="//{{{ZMT state 'S$(pad 3000 s)' $(pad 4000 x) @BRANCH MARK=TB ID=7 SUM=0@{ $(pad 5000 y)"
unit+=" //{{{ZMT transition 't' $(pad 3000 z) @BRANCH MARK=TB ID=8 SUM=1@{ INLINE_CHAINS "
mkdir "$work/in" && { printf '%s' "$prologue"; yes "$unit" | tr -d '\n' | head -c 100000000; } \
  > "$work/in/OneLine.fdc"
measure "a 100 MB single line"

mkdir "$work/in" && { printf '%s' "$prologue"; seq 1 100000 | gzip -1 -n; } > "$work/in/Noise.fdc"
measure "binary noise"

mkdir "$work/in"
for i in $(seq 1 1000); do printf '%s' "$section" > "$work/in/F$i.fdc"; done
measure "1000 small files"

# Files of about 1 MiB and 4 MiB: what the workers convert ahead at most, at once and each.
for mib in 1 4; do
  mkdir "$work/in"
  { printf '%s' "$section"; yes "  work(); // a line of code of a realistic length ..........." |
      head -c $((mib << 20)); } > "$work/in/Big.fdc"
  for i in $(seq 1 48); do cp "$work/in/Big.fdc" "$work/in/F$i.fdc"; done
  measure "48 files of $mib MiB"
done

mkdir "$work/in" && for i in $(seq 1 10000); do printf '%s' "$section"; done > "$work/in/Many.fdc"
measure "one file of 10000 sections"

for n in 100000 1000000; do
  mkdir "$work/in"
  { printf '%s' "$prologue"
    seq 1 "$n" |
      awk '{ printf "//{{{ZMT state '\''s%d'\''\n@BRANCH MARK=TB ID=%d SUM=0@{\n", $1, $1 }'
  } > "$work/in/States.fdc"
  measure "one section of $n states"
done
