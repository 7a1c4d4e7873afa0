#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. CI runs exactly this.
# Each step starts with a banner ("step 4 of 7: Debian package"); each step's own output
# (ctest's closing lines included) stays as it is. At the end come each step's wall and CPU
# time and then the last line: that all steps passed and how many tests or cases were
# skipped, each with its reason, or which step failed.
set -uo pipefail
cd "$(dirname "$0")/.."
steps=(
  "dependencies|bash scripts/install-deps.sh"
  # Every warning fails the build here, so none creeps in.
  "plain build|bash scripts/build.sh -DCMAKE_CXX_FLAGS=-Werror"
  "test suite, plain build|bash scripts/run-ctest.sh --test-dir build"
  "Debian package|bash scripts/test-package.sh"
  "arm64 package under qemu|bash scripts/test-arm64.sh"
  "Windows ZIP under wine|bash scripts/test-windows.sh"
  # The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and under
  # ThreadSanitizer.
  "test suite, sanitized builds|bash scripts/run-sanitized-tests.sh"
  # A minute of fuzzing of the section loop and the catalogue reader; any finding fails it.
  "fuzzing|bash scripts/fuzz.sh 60"
)
total=${#steps[@]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sets cpu to the CPU time (user + system, in seconds) of this shell's finished children so
# far. (times runs in this shell: in a command substitution it would see a subshell's.)
children_cpu() {
  times > "$work/times"
  cpu=$(awk 'NR == 2 {
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] }
    printf "%.1f", t
  }' "$work/times")
}

timings=()
skipped=0
reasons=()           # "step N: reason", in the order first seen
declare -A skippedNames  # the names skipped for each of them
# A step's skipped tests and cases: every line of its output that says "skip" or "SKIP"
# first (ctest's through run-ctest.sh, the golden, wine and fault scenarios' own), as
# "skip NAME: REASON"; the names of one reason are told together.
collect_skips() {
  local step=$1 line key
  while IFS= read -r line; do
    line=${line#* }
    line=${line%"${line##*[![:space:]]}"}
    line=${line%[.:]}
    key="step $step: ${line#*: }"
    [ -n "${skippedNames[$key]+set}" ] || reasons+=("$key")
    skippedNames[$key]+="${skippedNames[$key]:+, }${line%%: *}"
    skipped=$((skipped + 1))
  done < <(grep -E '^(skip|SKIP) ' "$work/step.log" || true)
}
report_times() {
  local line
  echo "=== time of each step (wall, CPU user + system):"
  for line in "${timings[@]}"; do echo "    $line"; done
}

for i in "${!steps[@]}"; do
  name=${steps[$i]%%|*}
  command=${steps[$i]#*|}
  echo "=== step $((i + 1)) of $total: $name"
  started=$(date +%s.%N)
  children_cpu
  cpuBefore=$cpu
  bash -c "$command" < /dev/null | tee "$work/step.log"
  status=${PIPESTATUS[0]}
  wall=$(echo "$started $(date +%s.%N)" | awk '{ printf "%.1f", $2 - $1 }')
  children_cpu
  cpu=$(echo "$cpuBefore $cpu" | awk '{ printf "%.1f", $2 - $1 }')
  timings+=("step $((i + 1)) $name: $wall s, CPU $cpu s")
  collect_skips $((i + 1))
  if [ "$status" -ne 0 ]; then
    report_times
    echo "=== FAILED: step $((i + 1)) of $total ($name); the steps after it were not run"
    exit 1
  fi
done
report_times
if [ "$skipped" -eq 0 ]; then
  echo "=== all $total steps passed, nothing skipped"
else
  list=""
  for key in "${reasons[@]}"; do
    list+="${list:+ | }${key%%:*} ${skippedNames[$key]} (${key#*: })"
  done
  echo "=== all $total steps passed, $skipped skipped: $list"
fi
