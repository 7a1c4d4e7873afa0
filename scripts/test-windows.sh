#!/usr/bin/env bash
# The Windows build as users get it: the ZIP of scripts/package-windows.sh (cross-built from
# Linux with MinGW-w64, without Qt, into ${WIN_BUILD_DIR:-build-mingw}) is unpacked into a
# fresh folder, and the TarvexCov.exe found there runs under wine on the golden scenarios and
# on the Windows-only cases. Installs what is missing. When wine cannot start a program on
# this machine, the wine part is skipped with a message; a failing test always fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package-windows.sh
bash scripts/install-deps.sh wine64 wine python3-jsonschema
build=${WIN_BUILD_DIR:-build-mingw}
zip=$(realpath "$(ls "$build"/package/TarvexCov-*-win64.zip)")
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
folder=$unpacked/$(basename "$zip" .zip)
tool=$folder/TarvexCov.exe
contents=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | xargs)
expected="LICENSE.txt README.txt TarvexCov.exe TarvexCov.txt lib/locale/tarvexcov_fr.qm"
if [ "$contents" != "$expected" ]; then
  echo "FAIL windows ZIP: $(basename "$zip") holds $contents"
  exit 1
fi
echo "ok   windows ZIP $(basename "$zip"): $contents"

# The manual as cmd's `type` shows it: ASCII only, every line ended by CR LF, and no word
# split across two lines by a hyphen.
manual=$folder/TarvexCov.txt
problems=""
LC_ALL=C grep -qP '[^\x00-\x7f]' "$manual" && problems+=" non-ASCII bytes;"
LC_ALL=C grep -qP '(^|[^\r])$' "$manual" && problems+=" a line not ended by CR LF;"
LC_ALL=C grep -qP '[A-Za-z]-\r$' "$manual" && problems+=" a word hyphenated at a line end;"
if [ -n "$problems" ]; then
  echo "FAIL windows manual TarvexCov.txt:$problems"
  exit 1
fi
echo "ok   windows manual TarvexCov.txt: ASCII, CR LF, no hyphenated words"

# A fresh wine prefix of our own, and its wine server ended with it. The server keeps its
# socket in a folder named after the prefix's device and inode, under a folder of wine's in
# /tmp: that one goes too, and its parent where nothing else is left in it.
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
serverName=$(stat -c 'server-%D' "$WINEPREFIX")-$(printf '%x' "$(stat -c %i "$WINEPREFIX")")
endWine() {
  wineserver -k > /dev/null 2>&1 || true
  wineserver -w > /dev/null 2>&1 || true
  local server
  for server in /tmp/wine-*/"$serverName" "${TMPDIR:-/tmp}"/wine-*/"$serverName"; do
    [ -d "$server" ] || continue
    rm -rf "$server"
    rmdir "$(dirname "$server")" 2> /dev/null || true
  done
  rm -rf "$WINEPREFIX" "$unpacked"
}
trap endWine EXIT
set +e
startLog=$(wine cmd /c exit 7 < /dev/null 2>&1)
started=$?
set -e
if [ $started -ne 7 ]; then
  echo "SKIP windows: wine cannot start a program here (exit status $started):"
  printf '%s\n' "$startLog" | tail -n 5 | sed 's/^/  /'
  exit 0
fi

log=$(mktemp)
shopt -s nullglob
set +e
# Each scenario also once more with a summary (--json), checked against its schema.
bash tests/golden/run-golden.sh --windows --json wine "$tool" -- tests/golden/*/ examples/*/ | tee "$log"
goldenStatus=${PIPESTATUS[0]}
bash tests/windows/wine-cases.sh "$tool" examples "$zip" | tee -a "$log"
casesStatus=${PIPESTATUS[0]}
passed=$(grep -c '^ok ' "$log")
failed=$(grep -c '^FAIL ' "$log")
skipped=$(grep -c '^skip ' "$log")
set -e
rm -f "$log"
echo "windows: $passed passed, $failed failed, $skipped skipped"
[ "$goldenStatus" -eq 0 ] && [ "$casesStatus" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
