#!/usr/bin/env bash
# The golden scenarios run with the Windows build under wine: run-golden-wine.sh TOOL.exe
# SCENARIO_DIR... Each scenario folder is read as tests/golden/run-golden.sh reads it. The
# files are those a Windows user has: every line feed of the inputs, of the earlier outputs
# and of the expected stdout, report and outputs becomes CR LF (a CR LF already there stays),
# and then everything must match byte for byte, as on POSIX. Wine hands on only the low
# 8 bits of the exit code, which is what this compares; tests/windows/wine-cases.sh checks
# the full code. A scenario whose behaviour differs on Windows by design (the POSIX cap of
# the exit status, the byte order of the names) holds a file posix-only whose first line says
# why; it is listed as skipped. Needs wine; WINEPREFIX and WINEDEBUG are taken from the caller.
set -uo pipefail
tool=$(realpath "$1"); shift
export WINEDEBUG=${WINEDEBUG:--all}

# LF to CR LF in place, for every file under the given folders.
to_crlf() {
  find "$@" -type f -exec perl -pi -e 's/(?<!\r)\n/\r\n/g' {} + 2>/dev/null
  return 0
}

failures=0
for dir in "$@"; do
  dir=$(realpath "$dir")
  name=$(basename "$dir")
  if [ -f "$dir/posix-only" ]; then
    echo "skip wine $name: $(head -n 1 "$dir/posix-only")"
    continue
  fi
  work=$(mktemp -d)
  cp -r "$dir/in" "$work/in" 2>/dev/null || mkdir "$work/in"
  if [ -d "$dir/out-before" ]; then cp -r "$dir/out-before" "$work/out"
  elif [ ! -e "$dir/no-out-dir" ]; then mkdir "$work/out"; fi
  cp -r "$dir/expected" "$work/expected"
  [ -d "$dir/in" ] && cp -r "$dir/in" "$work/in-before"
  to_crlf "$work/in" "$work/out" "$work/expected" "$work/in-before"
  if [ -f "$dir/args" ]; then mapfile -t args < "$dir/args"
  else
    version=$(head -n 1 "$dir/version")
    if [ "$version" = "-" ]; then args=(); else args=(in out "$version"); fi
  fi
  (cd "$work" && env -u KELDRADIR LANG=C LC_ALL=C wine "$tool" "${args[@]}" \
     < /dev/null > "$work/stdout" 2> "$work/stderr"; echo $? > "$work/status")
  expected=$work/expected
  report=$work/in/tvxcovstat.cov
  problems=()
  cmp -s "$work/stdout" "$expected/stdout" || problems+=("stdout differs:
$(diff "$expected/stdout" "$work/stdout" | cat -A | head -n 20)")
  # The expected status file is the only one that keeps its line feed.
  [ "$(cat "$work/status")" = "$(tr -d '\r' < "$expected/status")" ] ||
    problems+=("exit status $(cat "$work/status"), expected $(tr -d '\r' < "$expected/status")")
  if [ -f "$expected/report" ]; then
    cmp -s "$report" "$expected/report" || problems+=("report differs or is missing")
  else
    [ -e "$report" ] && problems+=("a report was left that is not expected")
  fi
  [ -e "$work/in/tvxcovsync.cov" ] && problems+=("tvxcovsync.cov left behind")
  if [ -d "$dir/in" ]; then
    diff -r -x tvxcovstat.cov "$work/in-before" "$work/in" > /dev/null ||
      problems+=("input folder changed")
  fi
  if [ -d "$expected/out" ]; then
    diff -r "$expected/out" "$work/out" > "$work/outdiff" || problems+=("output folder differs:
$(head -n 30 "$work/outdiff")")
  elif [ -n "$(ls -A "$work/out" 2>/dev/null)" ]; then
    problems+=("files were written to the output folder: $(ls -A "$work/out" | tr '\n' ' ')")
  fi
  [ -s "$work/stderr" ] && problems+=("standard error is not empty:
$(head -n 10 "$work/stderr")")
  if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    echo "FAIL wine $name"
    printf '  %s\n' "${problems[@]}"
  else
    echo "ok   wine $name"
  fi
  rm -rf "$work"
done
exit $((failures > 0))
