#!/usr/bin/env bash
# Keeps the top folders in layers, so that their includes have no cycle: a source file may
# include its own folder and the folders below it, never one above. The order, lowest first:
#
#   vectors  platform  output  rewriter  recognizer  driver
#
# The scan's handler table sits in recognizer/ and comes to the section loop with the scan
# context; the placer a run keeps sits in driver/. Unit tests (*_test.cc) are built above
# everything and may include any folder.
#
# It also keeps the run-wide settings fixed before the run's threads (driver/run_settings.h):
# outside tests, each call that changes one stands only in the files listed below for it.
#
# Prints each include or call that breaks these rules and fails; prints nothing and
# succeeds otherwise.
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

# Each setter, and the product files that may call or define it.
declare -A setters=(
  [changeRunOptions]="rewriter/run_options.h rewriter/run_options.cc"
  [readRunOptions]="rewriter/run_options.h rewriter/run_options.cc driver/run_settings.cc"
  [useVectorWidth]="vectors/vector_width.h vectors/vector_width.cc driver/run_settings.cc"
  [changeFileHooks]="platform/file_io.h platform/file_io.cc"
  [useMessageOutput]="output/message_output.h output/message_output.cc"
  [useDiagnosticOutput]="output/diagnostics.h output/diagnostics.cc"
  [useMessageTranslator]="output/message_output.h output/message_output.cc
                          driver/translation-qt.cc driver/translation-qm.cc"
  [showOnlyFailures]="output/message_output.h output/message_output.cc driver/run_driver.cc"
  [setLeftoverRemoval]="platform/platform.h platform/new_files.cc driver/run_driver.cc"
)
for setter in "${!setters[@]}"; do
  while IFS=: read -r file line text; do
    case " $(echo ${setters[$setter]}) " in *" $file "*) continue ;; esac
    echo "$file:$line: changes a run-wide setting ($setter) outside its own places: $text"
    broken=1
  done < <(find "${layers[@]}" -type f \( -name '*.h' -o -name '*.cc' -o -name '*.inc' \) \
             ! -name '*_test.cc' -print0 | sort -z |
           xargs -0 grep -Hnw "$setter" || true)
done
exit $broken
