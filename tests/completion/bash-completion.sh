#!/usr/bin/env bash
# The bash completion, run as bash runs it: sourced, then its function called with the words
# of a command line (COMP_WORDS, COMP_CWORD), in a folder of folders and files; each case
# compares the completions offered with those expected. bash-completion.sh COMPLETION_FILE
set -uo pipefail
completion=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2
mkdir fdc model "my dir" -- -odd
touch notes.txt summary.json fdc/Door.fdc
source "$completion"
failures=0

# expect "WORDS" "COMPLETIONS": WORDS is the command line up to the cursor, its words apart
# by "|" (the last one, maybe empty, is completed); COMPLETIONS are those expected, sorted,
# apart by "|".
expect() {
  local IFS='|'
  COMP_WORDS=($1)
  [[ $1 == *'|' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _TarvexCov TarvexCov "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
  if [ "$got" != "$2" ]; then
    echo "FAIL ${1//|/ }: offered \"$got\", expected \"$2\""
    failures=$((failures + 1))
  fi
}

all_options='--|--help|--jobs|--json|--quiet|--strict|--version|-h|-j|-q'
# Options wherever they stand, until "--".
expect 'TarvexCov|-' "$all_options"
expect 'TarvexCov|--j' '--jobs|--json'
expect 'TarvexCov|fdc|--s' '--strict'
# <dir in> and <dir out>: folders only, names with spaces included, and none that would read
# as an option; nothing for <version>.
expect 'TarvexCov|' 'fdc|model|my dir'
expect 'TarvexCov|m' 'model|my dir'
expect 'TarvexCov|fdc/' ''
expect 'TarvexCov|fdc|' 'fdc|model|my dir'
expect 'TarvexCov|fdc|model|' ''
expect 'TarvexCov|fdc|model|6.5|' ''
# Options and their values are no operands.
expect 'TarvexCov|--strict|--jobs|4|fdc|mo' 'model'
expect 'TarvexCov|--jobs|=|4|--json|summary.json|fdc|model|' ''
expect 'TarvexCov|-j|8|fdc|' 'fdc|model|my dir'
expect 'TarvexCov|-j8|-q|fdc|' 'fdc|model|my dir'
expect 'TarvexCov|--q' '--quiet'
# After "--" every word is a folder or the version.
expect 'TarvexCov|--|-' '-odd'
expect 'TarvexCov|--|fdc|--|' ''
# Values: the worker counts, a file name (any file) for --json, in either form.
expect 'TarvexCov|--jobs|' '1|16|2|32|4|64|8'
expect 'TarvexCov|-j|1' '1|16'
expect 'TarvexCov|--jobs|=|' '1|16|2|32|4|64|8'
expect 'TarvexCov|--json|s' 'summary.json'
expect 'TarvexCov|--json|=|n' 'notes.txt'
expect 'TarvexCov|--json|=' '-odd|fdc|model|my dir|notes.txt|summary.json'

# Registered for the command.
complete -p TarvexCov | grep -q -- '-F _TarvexCov TarvexCov$' ||
  { echo "FAIL not registered: $(complete -p TarvexCov 2>&1)"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "ok: bash completion"
