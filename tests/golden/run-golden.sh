#!/usr/bin/env bash
# End-to-end golden scenarios:
#   run-golden.sh [--regenerate] [--windows] [--json] [--keep DIR] TOOL_COMMAND... --
#                 SCENARIO_DIR...
# TOOL_COMMAND starts the tool, e.g. `build/TarvexCov` or `wine build-mingw/TarvexCov.exe`;
# a word of it that names an existing path is taken as that path's absolute form.
# Each scenario folder (under tests/golden, and each bundled example) holds:
#   args           the tool's arguments, one a line (most often in, out and the version; an
#                  empty file runs it without arguments)
#   in/            the input folder
#   out-before/    optional: the output folder as an earlier run left it
#   no-out-dir     optional: the output folder does not exist
#   one-machine    optional: the tool runs on one processor (taskset) with 1024 open files
#                  allowed, so that what it tells of the machine (the help's worker counts)
#                  reads the same everywhere
#   posix-only     optional: the scenario's behaviour differs on Windows by design (the POSIX
#                  cap of the exit status, the byte order of the names); its first line says
#                  why, and --windows lists it as skipped
#   expected/      stdout, status, out/ (the output folder afterwards), when a report is
#                  left, report (the content of tvxcovstat.cov), and, when the run writes to
#                  standard error, stderr (its lines: the diagnostics of a fault made on
#                  purpose, or the reason of a --strict status)
# The tool runs in a scratch folder as `TOOL_COMMAND <args>` with LANG=C, without KELDRADIR
# and without standard input. Afterwards the input files must be byte-identical, no
# working file may be left, standard error must be empty or match expected/stderr, and
# everything else must match expected/; under --windows, standard error is compared with its
# "\" separators read as "/".
# --json runs each scenario a second time with "--json FILE" before its arguments: that run
# must match expected/ as the first does (the summary changes nothing else), and its summary
# must hold to doc/tarvexcov-summary.schema.json and agree with its standard output
# (tests/support/check-summary.py, which needs python3-jsonschema). A run that only answers
# --help or --version writes none; every other run writes one.
# --regenerate rewrites expected/ from the run, for review in git diff.
# --keep DIR runs each scenario in DIR/<scenario name> (emptied first) and leaves it there:
# the input and output folders, stdout, stderr and status of the run, beside expected/.
# --windows runs the Windows build (under wine) on the files a Windows user has: every line
# feed of the inputs, of the earlier outputs and of the expected stdout, report and outputs
# becomes CR LF (a CR LF already there stays), and then everything must match byte for byte,
# as on POSIX. Wine hands on only the low 8 bits of the exit code, which is what this
# compares; tests/windows/wine-cases.sh reads the full code through cmd. WINEPREFIX and
# WINEDEBUG are taken from the caller.
set -uo pipefail
usage="usage: run-golden.sh [--regenerate] [--windows] [--json] [--keep DIR] TOOL_COMMAND... --"
usage+=" SCENARIO_DIR..."
regenerate=0
windows=0
keep=""
json=0
here=$(dirname "$(realpath "$0")")
while [ $# -gt 0 ]; do
  case $1 in
    --regenerate) regenerate=1; shift ;;
    --windows) windows=1; shift ;;
    --json) json=1; shift ;;
    --keep) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
            mkdir -p "$2" && keep=$(realpath "$2"); shift 2 ;;
    *) break ;;
  esac
done
tool=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  if [[ $1 == */* ]] && [ -e "$1" ]; then tool+=("$(realpath "$1")"); else tool+=("$1"); fi
  shift
done
if [ ${#tool[@]} -eq 0 ] || [ "${1:-}" != "--" ]; then echo "$usage" >&2; exit 2; fi
shift
if [ $regenerate -eq 1 ] && [ $windows -eq 1 ]; then
  echo "run-golden.sh: expected files are regenerated from the POSIX build only" >&2
  exit 2
fi
source "$(dirname "$0")/../support/verdict.sh"
source "$(dirname "$0")/../support/crlf.sh"
label=""
if [ $windows -eq 1 ]; then
  label="windows "
  export WINEDEBUG=${WINEDEBUG:--all}
fi

# Lays out the scenario `dir` in the scratch folder `work`: in/, out/, and the copies
# in-before/ and expected/ that the run is compared with.
lay_out() {
  local dir=$1 work=$2
  cp -r "$dir/in" "$work/in" 2>/dev/null || mkdir "$work/in"
  if [ -d "$dir/out-before" ]; then cp -r "$dir/out-before" "$work/out"
  elif [ ! -e "$dir/no-out-dir" ]; then mkdir "$work/out"; fi
  [ -d "$dir/in" ] && cp -r "$dir/in" "$work/in-before"
  [ -d "$dir/expected" ] && cp -r "$dir/expected" "$work/expected"
  if [ $windows -eq 1 ]; then to_crlf "$work/in" "$work/out" "$work/in-before" "$work/expected"; fi
}

# Writes the run in `work` over the scenario's expected/.
regenerate_expected() {
  local dir=$1 work=$2
  rm -rf "$dir/expected" && mkdir -p "$dir/expected"
  cp "$work/stdout" "$work/status" "$dir/expected/"
  [ -s "$work/stderr" ] && cp "$work/stderr" "$dir/expected/stderr"
  [ -f "$work/in/tvxcovstat.cov" ] && cp "$work/in/tvxcovstat.cov" "$dir/expected/report"
  [ -n "$(ls -A "$work/out" 2>/dev/null)" ] && cp -r "$work/out" "$dir/expected/out"
}

# Compares the run in `work` with its expected files; the differences go to `problems`.
check_run() {
  local work=$1 expected=$1/expected report=$1/in/tvxcovstat.cov status
  problems=()
  cmp -s "$work/stdout" "$expected/stdout" || problems+=("stdout differs:
$(diff "$expected/stdout" "$work/stdout" | cat -A | head -n 20)")
  # The expected status keeps no CR: it is a number.
  status=$(tr -d '\r' < "$expected/status")
  [ "$(cat "$work/status")" = "$status" ] ||
    problems+=("exit status $(cat "$work/status"), expected $status")
  if [ -f "$expected/report" ]; then
    cmp -s "$report" "$expected/report" || problems+=("report differs or is missing")
  else
    [ -e "$report" ] && problems+=("a report was left that is not expected")
  fi
  [ -e "$work/in/tvxcovsync.cov" ] && problems+=("tvxcovsync.cov left behind")
  # The inputs are never changed; the report is checked above.
  if [ -d "$work/in-before" ]; then
    diff -r -x tvxcovstat.cov "$work/in-before" "$work/in" > /dev/null ||
      problems+=("input folder changed")
  fi
  if [ -d "$expected/out" ]; then
    diff -r "$expected/out" "$work/out" > "$work/outdiff" || problems+=("output folder differs:
$(head -n 30 "$work/outdiff")")
  elif [ -n "$(ls -A "$work/out" 2>/dev/null)" ]; then
    problems+=("files were written to the output folder: $(ls -A "$work/out" | tr '\n' ' ')")
  fi
  if [ -f "$expected/stderr" ]; then
    if [ $windows -eq 1 ]; then
      tr '\\' / < "$work/stderr" > "$work/stderr.read"
    else
      cp "$work/stderr" "$work/stderr.read"
    fi
    cmp -s "$work/stderr.read" "$expected/stderr" || problems+=("standard error differs:
$(diff "$expected/stderr" "$work/stderr.read" | cat -A | head -n 10)")
  elif [ -s "$work/stderr" ]; then
    problems+=("standard error is not empty:
$(head -n 10 "$work/stderr")")
  fi
}

# Runs the tool in the scratch folder `work` with the given options before the scenario's
# arguments; a scenario with `one-machine` on one processor, at 1024 open files.
run_in() {
  local work=$1
  shift
  local pin=()
  if [ -f "$dir/one-machine" ]; then
    pin=(taskset -c "$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)")
  fi
  (cd "$work" && { [ ${#pin[@]} -eq 0 ] || ulimit -n 1024; } &&
     env -u KELDRADIR LANG=C LC_ALL=C "${pin[@]}" "${tool[@]}" "$@" "${args[@]}" \
     < /dev/null > "$work/stdout" 2> "$work/stderr"; echo $? > "$work/status")
}

# The scenario `dir` again with a summary, in a scratch folder of its own; its problems are
# added to `problems`.
check_with_summary() {
  local dir=$1 work=$2 status=- shown=all saved
  saved=("${problems[@]}")
  rm -rf "$work" && mkdir "$work"
  lay_out "$dir" "$work"
  # A name in the run's folder, which wine takes as it is.
  run_in "$work" --json summary.json
  check_run "$work"
  problems=("${saved[@]}" "${problems[@]/#/with --json: }")
  # Options stand before "--" only.
  if printf '%s\n' "${args[@]}" | sed '/^--$/,$d' | grep -qxE -- '--help|-h|--version'; then
    [ -e "$work/summary.json" ] && problems+=("with --json: a summary was written for a help or version request")
    return
  fi
  if [ ! -f "$work/summary.json" ]; then
    problems+=("with --json: no summary written")
    return
  fi
  printf '%s\n' "${args[@]}" | sed '/^--$/,$d' | grep -qx -- --strict &&
    status=$(cat "$work/status")
  printf '%s\n' "${args[@]}" | sed '/^--$/,$d' | grep -qxE -- '--quiet|-q' && shown=quiet
  local found
  found=$(python3 "$here/../support/check-summary.py" "$here/../../doc/tarvexcov-summary.schema.json" \
          "$work/summary.json" "$work/stdout" "$status" "$shown" 2>&1) ||
    problems+=("with --json: the summary is wrong:
$found")
}

if [ $json -eq 1 ] && ! python3 -c 'import jsonschema' 2> /dev/null; then
  echo "run-golden.sh: --json needs python3-jsonschema (bash scripts/install-deps.sh)" >&2
  exit 2
fi

for dir in "$@"; do
  dir=$(realpath "$dir")
  name=$(basename "$dir")
  if [ $windows -eq 1 ] && [ -f "$dir/posix-only" ]; then
    echo "skip $label$name: $(head -n 1 "$dir/posix-only")"
    continue
  fi
  if [ -n "$keep" ]; then
    work=$keep/$name
    rm -rf "$work" && mkdir "$work"
  else
    work=$(mktemp -d)
  fi
  lay_out "$dir" "$work"
  mapfile -t args < "$dir/args"
  run_in "$work"
  if [ $regenerate -eq 1 ]; then
    regenerate_expected "$dir" "$work"
    echo "regenerated $name"
  else
    check_run "$work"
    [ $json -eq 1 ] && check_with_summary "$dir" "$work.json"
    verdict "$label$name" "${problems[@]}"
  fi
  [ -n "$keep" ] || rm -rf "$work" "$work.json"
done
exit $((failed > 0))
