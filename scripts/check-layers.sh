#!/usr/bin/env bash
# Keeps the top folders in layers, so that their includes have no cycle: a source file may
# include its own folder and the folders below it, never one above. The order, lowest first:
#
#   vectors  platform  output  rewriter  recognizer  driver
#
# The scan's handler table sits in recognizer/ and comes to the section loop with the scan
# context; the placer a run keeps sits in driver/. Unit tests (*_test.cc) are built above
# everything and may include any folder. Prints each include that breaks the order and
# fails; prints nothing and succeeds otherwise.
#
#   scripts/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
layers=(vectors platform output rewriter recognizer driver)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

broken=0
for folder in "${layers[@]}"; do
  while IFS=: read -r file line text; do
    target=${text#*\"}
    target=${target%%/*}
    [ -n "${rank[$target]+set}" ] || continue
    if [ "${rank[$target]}" -gt "${rank[$folder]}" ]; then
      echo "$file:$line: $folder/ includes $target/, a folder above it: $text"
      broken=1
    fi
  done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cc' -o -name '*.inc' \) \
             ! -name '*_test.cc' -print0 | sort -z |
           xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true)
done
exit $broken
