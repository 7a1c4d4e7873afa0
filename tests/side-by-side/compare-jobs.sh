#!/usr/bin/env bash
# Files converted side by side give what one file after the other gives:
#   compare-jobs.sh TOOL [SEED]
# Generates folders whose files depend on each other through every field that carries from
# file to file (a classifier path without "::", a state, operation or transition marker whose
# branch line comes in the next file, chain names and branch ids, a held line at a file's
# end), with links, case twins, up-to-date and empty files, many small files and one larger
# than what is converted ahead. Each folder is converted with one job and with eight, in
# every marker syntax and with sections over the section memory, and the standard output,
# standard error, exit status, report and outputs must be the same byte for byte.
set -euo pipefail
tool=$(realpath "$1")
RANDOM=${2:-2027}
work=$(mktemp -d /tmp/tarvexcov-jobs-XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

r() { echo $((RANDOM % 3)); }
# One body line, chosen at random; names are few so that they meet again.
body_line() {
  case $((RANDOM % 24)) in
    0|1) echo "//{{{ZMT state 'S$(r)'" ;;
    2|3|4) echo "@BRANCH MARK=TB ID=$((RANDOM % 90)) SUM=0@{" ;;
    5) echo "  code$(r)();" ;;
    6) echo "}@/BRANCH@@/NODE@" ;;
    7) echo "//{{{ZMT transition 't$(r)'" ;;
    8) echo "//{{{ZMT classifier 'P::C$(r)' transition 't$(r)'" ;;
    9) echo "//{{{ZMT classifier 'P::C$(r)' state 'S$(r)'" ;;
    10) echo "//{{{ZMT classifier 'NoColons$(r)' enter 'E$(r)'" ;;
    11) echo "//{{{ZMT exit 'X$(r)'" ;;
    12) echo "//{{{ZMT operation 'op$(r)'" ;;
    13) echo "@NODE TYPE=FUNCTION NAME=\"void f$(r)()\"@Function" ;;
    14) echo "@NODE TYPE=BLOCK NAME=\"INLINE_CHAINS a\"@Block" ;;
    15) echo "@BRANCH MARK=TB ID=$((RANDOM % 90)) SUM=20@{" ;;
    16) echo "@COMMENT@/* transition 'ch$(r)' */@/COMMENT@" ;;
    17) echo "@// Source state S$(r)@" ;;
    18) echo "rtChainBegin(\"l$(r)\");" ;;
    19) echo "rtChainBegin();" ;;
    20) echo "rtTransitionEnd();" ;;
    21) echo "//{{{ZMT choicePoint 'c$(r)'" ;;
    22) echo "  else //{{{ZMT classifier 'Q::D' guard 'g$(r)' choicePoint 'c$(r)'" ;;
    23) echo "@BRANCH MARK=TB ID=$((RANDOM % 90)) SUM=1@{@COMMENT@/*QUB_JUMP_NAME*=J$(r);*/"
        ;;
  esac
}
# A section: header, preamble with its FD number, legend, the file node with a classifier
# path (with "::", without, or none), then a few body lines.
section() {
  printf 'VE 3\nFD %s\n@RIK\n   ("&Functions"=0,\n    "-&Exits"=1),\n' "$1"
  printf '    "Functions and exits"=0),\n'
  case $((RANDOM % 3)) in
    0) echo "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@//{{{ZMT classifier 'Top::Cap$(r)'" ;;
    1) echo "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@//{{{ZMT classifier 'Solo$(r)'" ;;
    2) echo "NODE TYPE=FILE NAME=\"a.cpp\"@@ALT@ no classifier" ;;
  esac
  local n
  for ((n = RANDOM % 9; n > 0; n--)); do body_line; done
}
fdc_file() {
  local s
  for ((s = RANDOM % 3; s >= 0; s--)); do section $((RANDOM % 4)); done
}

mkdir -p "$work/gen/in" "$work/gen/out"
for i in $(seq -w 1 200); do fdc_file > "$work/gen/in/f$i.fdc"; done
# A held line without its line feed at the very end, and an empty file.
printf '  tail();' >> "$work/gen/in/f010.fdc"
: > "$work/gen/in/f020.fdc"
# Case twins share their temporary and working names.
for twin in Twin twin TWIN; do fdc_file > "$work/gen/in/$twin.fdc"; done
# Links: an input read through one, and an existing output that is one.
ln -s f030.fdc "$work/gen/in/f030-link.fdc"
echo "not an output" > "$work/gen/elsewhere"
ln -s ../elsewhere "$work/gen/out/f040.fdc"
# Earlier outputs: some up to date (the same FD number), some not.
for i in 050 051 052; do cp "$work/gen/in/f$i.fdc" "$work/gen/out/f$i.fdc"; done
printf 'FD 99\n' > "$work/gen/out/f053.fdc"
# Pairs of files, each handing one carried field to the next: the second file reads it before
# it sets it (a file converted ahead must not keep what it made from the fresh value).
pair() { # NAME FIRST-BODY SECOND-BODY: body lines, "|" between them
  local name=$1
  { section 1 > /dev/null; } # keeps the random sequence of the other files apart
  printf 'VE 3\nFD 1\n@RIK\n   ("&Functions"=0,\n    "-&Exits"=1),\n' > "$work/gen/in/$name-a.fdc"
  printf '    "Functions and exits"=0),\n' >> "$work/gen/in/$name-a.fdc"
  cp "$work/gen/in/$name-a.fdc" "$work/gen/in/$name-b.fdc"
  tr '|' '\n' <<< "$2" >> "$work/gen/in/$name-a.fdc"
  tr '|' '\n' <<< "$3" >> "$work/gen/in/$name-b.fdc"
}
node='NODE TYPE=FILE NAME="a.cpp"@@ALT@'
branch='@BRANCH MARK=TB ID=7 SUM=0@{'
chains='@NODE TYPE=BLOCK NAME="INLINE_CHAINS a"@Block'
pair dep-capsule "$node//{{{ZMT classifier 'Top::Kept'|//{{{ZMT state 'S'|$branch" \
  "$node//{{{ZMT classifier 'Solo'|//{{{ZMT transition 't'|$branch"
pair dep-held "$node//{{{ZMT classifier 'A::B'|  last();" "$node//{{{ZMT transition 't'|$branch"
pair dep-state "$node//{{{ZMT classifier 'A::B'|//{{{ZMT state 'Left'" "$node|$branch"
pair dep-enter "$node//{{{ZMT classifier 'A::B'|//{{{ZMT enter 'In'" "$node|$branch"
pair dep-exit "$node//{{{ZMT classifier 'A::B'|//{{{ZMT exit 'Out'" "$node|$branch"
pair dep-operation "$node//{{{ZMT classifier 'A::B'|//{{{ZMT operation 'op'" \
  "$node|@NODE TYPE=FUNCTION NAME=\"void op()\"@Function|$branch"
pair dep-operation-node \
  "$node//{{{ZMT classifier 'A::B'|//{{{ZMT operation 'op'|@NODE TYPE=FUNCTION" \
  "$node|$branch"
pair dep-chain-id "$node//{{{ZMT classifier 'A::B'|$chains|@BRANCH MARK=TB ID=61 SUM=20@{" \
  "$node|$chains|@COMMENT@/* transition 'x' */@/COMMENT@|rtChainBegin(\"l\");|rtTransitionEnd();"
pair dep-chain-name \
  "$node//{{{ZMT classifier 'A::B'|$chains|@// Source state Src@|@COMMENT@/* transition 'n' */" \
  "$node|$chains|@BRANCH MARK=TB ID=62 SUM=20@{|rtChainBegin(\"l\");|rtTransitionEnd();"
# The first files of the folder: a chain id taken before would be read beside the flag. The
# second file has a state, or it would have no output to show the chain's end in.
pair 0-chain-duplicate \
  "$node//{{{ZMT classifier 'A::B'|$chains|rtChainBegin(\"d\");|rtChainBegin(\"d\");" \
  "$node|//{{{ZMT state 'S'|$branch|}@/BRANCH@@/NODE@|$chains|rtTransitionEnd();"

# A file of many sections prints more than a file converted ahead may keep of its messages.
for ((n = 0; n < 1200; n++)); do section 2; done > "$work/gen/in/f160.fdc"
# One input larger than what is converted ahead, between small ones.
{ section 1
  awk 'BEGIN { for (n = 0; n < 40000; n++)
    printf "//{{{ZMT state '"'"'Big%d'"'"'\n@BRANCH MARK=TB ID=%d SUM=0@{\n  work%d(); // %s\n",
           n % 50, n, n, "a line of the kind a large section is made of, ..............." }'
} > "$work/gen/in/f150.fdc"

# Runs the tool with `jobs` on a copy of the generated folders; leaves $work/run-<jobs>.
run() {
  local jobs=$1 version=$2 dir=$work/run-$1
  rm -rf "$dir" && cp -a "$work/gen" "$dir"
  local status=0
  (cd "$dir" && "$tool" --jobs "$jobs" in out "$version" > stdout 2> stderr) || status=$?
  echo "$status" > "$dir/status"
}

failed=0
# Sections over the section memory in one syntax: the others place them as that one does.
for version in 6.4.120.0 6.4.200.0 6.5.341.0; do
  memories=default
  [ "$version" = 6.5.341.0 ] && memories="default 300"
  for memory in $memories; do
    label="$version, section memory $memory"
    if [ "$memory" = default ]; then unset TARVEXCOV_SECTION_MEMORY
    else export TARVEXCOV_SECTION_MEMORY=$memory; fi
    run 1 "$version"
    run 8 "$version"
    if ! diff -r --no-dereference "$work/run-1" "$work/run-8" > "$work/diff"; then
      echo "FAIL $label: --jobs 8 differs from --jobs 1"
      head -n 40 "$work/diff"
      failed=1
    else
      echo "ok   $label ($(grep -ci analysing "$work/run-1/stdout") files)"
    fi
  done
done
exit $failed
