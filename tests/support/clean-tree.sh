#!/usr/bin/env bash
# Keeps the test suite from leaving anything in the source tree: "snapshot FILE" notes what
# git sees there before the tests (untracked, ignored and changed entries), "compare FILE"
# fails when anything new stands there afterwards. Build folders (build*/ at the top, and
# the given build folder wherever it lies) are the tests' own and are passed over.
# clean-tree.sh snapshot|compare FILE SOURCE_DIR BUILD_DIR
set -euo pipefail
mode=$1 file=$2 source=$3 build=$4
if ! git -C "$source" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "not a git checkout: nothing to compare"
  exit 0
fi
buildEntry=$(realpath -m --relative-to="$source" "$build")/
entries() {
  git -C "$source" status --porcelain --ignored --untracked-files=all |
    awk -v b="$buildEntry" '{ p = substr($0, 4) } p !~ /^build[^\/]*\// && index(p, b) != 1' |
    sort
}
case $mode in
  snapshot) entries > "$file" ;;
  compare)
    entries > "$file.after"
    left=$(comm -13 "$file" "$file.after")
    rm -f "$file.after"
    if [ -n "$left" ]; then
      echo "the tests left these in the source tree:"
      printf '%s\n' "$left" | sed 's/^/  /'
      exit 1
    fi
    echo "the source tree is as the tests found it"
    ;;
  *) echo "usage: clean-tree.sh snapshot|compare FILE SOURCE_DIR BUILD_DIR" >&2; exit 2 ;;
esac
