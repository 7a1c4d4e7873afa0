#!/usr/bin/env bash
# Bad input in each marker syntax: NUL bytes, binary noise, a 100 MB single line, files of
# nothing but markers, and every marker without its closing delimiter. The tool never
# crashes: it ends with the count of files updated, writes nothing to stderr (where a
# sanitizer would report), leaves the input as it was and no working file behind.
# bad-input.sh TOOL. Its peak memory on these inputs is printed by bench/memory-bound.sh.
source "$(dirname "$0")/lib.sh"
versions=(6.4.120.0 6.4.200.0 6.5.341.0)  # legacy chains, commented chains, element markers
# A section prologue that reaches the body of the node tree, its line end kept.
prologue=$(cat "$(dirname "$0")/fixture/prologue.txt"; echo x) && prologue=${prologue%x}
# Every text the tool looks for in a line, each with what would close it.
markers=(
  "VE " "FD " "FC" "TC" "DC" "@RIK" '   ("&Functions' '    "-&Exits' '    "Functions and exits'
  "NODE TYPE=FILE" "@@ALT@" "{{{ZMT classifier '" "{{{ZMT " "{{{ZMT transition '"
  "{{{ZMT choicePoint '" " transition '" " choicePoint '" " guard '" " exit '" " enter '"
  " state '" " operation '" "INLINE_CHAINS " "NODE" "@BRANCH MARK=TB ID="
  '@NODE TYPE=FUNCTION NAME="void _ZOVABehavior' "@{@COMMENT@/*QUB_JUMP_NAME*" "{{{USR"
  "}}}USR" "{{{ZMT" "}}}ZMT" "}@/BRANCH@@/NODE@" "_COVMODEL" "@// Source state " "hainBegin"
  "ransitionEnd" "@COMMENT@/" "transition '" " SUM" 'NODE TYPE=CAPSULE NAME="'
)

mkdir -p "$scratch/inputs"
inputs=$scratch/inputs
# NUL bytes inside names, markers and lines of their own.
{ printf '%s' "$prologue"
  printf "//{{{ZMT state 'Sh\0ut'\n@BRANCH MARK=TB ID=1 SUM=0@{\n"
  printf "//{{{ZMT trans\0ition 'x'\n\0\0\0\n\0//{{{ZMT transition 'op\0en'\n"
  printf "@BRANCH MARK=TB ID=2\0 SUM=1@{\n  swing(\0);\n}@/BRANCH@@/NODE@\n"; } > "$inputs/Nul.fdc"
# Binary noise: deterministic compressed bytes, alone and with markers strewn in.
seq 1 100000 | gzip -1 -n > "$inputs/Noise.fdc"
{ printf '%s' "$prologue"
  seq 1 100000 | gzip -1 -n | head -c 60000 | while IFS= read -r -d '' chunk; do
    printf '%s%s' "${markers[$((${#chunk} % ${#markers[@]}))]}" "$chunk"
  done; } > "$inputs/MarkedNoise.fdc" 2>/dev/null
# Markers only: one a line, and all on one line.
{ for i in $(seq 1 50); do printf '%s\n' "${markers[@]}"; done
  printf '%s' "${markers[@]}" "${markers[@]}"; } > "$inputs/Markers.fdc"
# Each marker without its closing delimiter, after a prologue that reaches the body.
{ printf '%s' "$prologue"
  for marker in "${markers[@]}"; do printf '%sunclosed\n' "$marker"; done
  printf "//{{{ZMT classifier 'Bad::Open\n//{{{ZMT state 'S\n@BRANCH MARK=TB ID=3\n"
  printf "//{{{ZMT transition 't\n@BRANCH MARK=TB ID=4 SUM=1@{@{@COMMENT@/*QUB_JUMP_NAME*=J\n"
  printf '@NODE TYPE=BLOCK NAME="INLINE_CHAINS c"@Block\n@BRANCH MARK=TB ID=5\n'
  printf '@// Source state S\nrtChainBegin("a);\n@COMMENT@/* transition '\''t */\n'
  printf 'rtChainBegin();\nrtTransitionEnd();\n'; } > "$inputs/Unclosed.fdc"

# Runs the tool on one bad input file and checks that nothing went wrong.
try_input() { # FILE VERSION
  begin_case "$(basename "$1" .fdc)-$2"
  mkdir in out
  cp "$1" in/
  run_tool in out "$2"
  case $status in 0 | 1) ;; *) fail "exit status $status" ;; esac
  [ -s stderr ] && fail "stderr is not empty: $(head -c 2000 stderr)"
  tail -n 1 stdout | grep -q -x "TarvexCov: $status FDC Files updated" ||
    fail "the run did not end with its total: $(tail -n 1 stdout | head -c 200)"
  cmp -s "$1" "in/$(basename "$1")" || fail "input changed"
  expect_no_working_files in out
}

for version in "${versions[@]}"; do
  for input in "$inputs"/*.fdc; do try_input "$input" "$version"; done
done
# The NUL bytes of a name reach the output as they are.
try_input "$inputs/Nul.fdc" 6.5.341.0
tr '\0' '#' < out/Nul.fdc | grep -q -F "NAME=\"Sh#ut\"@State @BRANCH MARK=TB ID=1 SUM=0@'Sh#ut'" ||
  fail "the NUL byte of a state name did not reach the output"

# One line of 100 MB without any line feed: it arrives in pieces of 9999 bytes, and the
# markers, names and branch marks strewn over it fall into pieces in ever other ways.
pad() { printf "%${1}s" "" | tr ' ' "$2"; }
unit="//{{{ZMT state 'S$(pad 3000 s)' $(pad 4000 x) @BRANCH MARK=TB ID=7 SUM=0@{ $(pad 5000 y)"
unit+=" //{{{ZMT transition 't' $(pad 3000 z) @BRANCH MARK=TB ID=8 SUM=1@{ INLINE_CHAINS "
unit+="@COMMENT@/* transition 'c' */ rtChainBegin(); rtTransitionEnd(); }@/BRANCH@@/NODE@ "
{ printf '%s' "$prologue"
  yes "$unit" | tr -d '\n' | head -c 100000000; } > "$inputs/OneLine.fdc"
try_input "$inputs/OneLine.fdc" 6.5.341.0
rm -f "$inputs/OneLine.fdc"

finish
