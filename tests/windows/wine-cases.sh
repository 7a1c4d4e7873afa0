#!/usr/bin/env bash
# Cases that only Windows has, run with the Windows build under wine: wine-cases.sh TOOL.exe
# EXAMPLES_DIR [ZIP]. Directory arguments that end in a backslash, names holding "%", one
# folder reached by two paths, files with several names converted in their turn only (held
# at their moments with strace), names whose 8.3 short name matches "*.fdc", and the full 32-bit
# exit code (a count above 255, -1 for a rejected version, 0 for --strict after the
# folders). Only a Windows program sees that code, so it is read through cmd's ERRORLEVEL;
# wine hands the Linux side its low 8 bits (300 arrives as 44, -1 as 255). With the ZIP: the
# messages in the user's language, from the catalogue the ZIP holds.
# Needs wine; WINEPREFIX and WINEDEBUG are taken from the caller.
set -uo pipefail
tool=$(realpath "$1")
examples=$(realpath "$2")
zip=${3:+$(realpath "$3")}
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
source "$here/../support/verdict.sh"
source "$here/../support/crlf.sh"

# One example run with other directory arguments and file names:
#   run_renamed LABEL EXAMPLE DIR_IN_ARG DIR_OUT_ARG [OLD_NAME=NEW_NAME...]
# The folders are the arguments without a final backslash. Everything must match the
# example's expected files with the arguments and names put in.
run_renamed() {
  local label=$1 example=$examples/$2 dirIn=$3 dirOut=$4; shift 4
  local inFolder=${dirIn%\\} outFolder=${dirOut%\\}
  local work; work=$(mktemp -d)
  mkdir "$work/$inFolder" "$work/$outFolder" "$work/in-before" "$work/expected-out"
  # sed replacement text with its "\", "&" and "/" escaped.
  local dirInText dirOutText
  dirInText=$(printf '%s' "$dirIn" | sed 's/[\\&/]/\\&/g')
  dirOutText=$(printf '%s' "$dirOut" | sed 's/[\\&/]/\\&/g')
  sed -e "s/^\(TarvexCov: FDC Input Files Directory: \)in$/\1$dirInText/" \
      -e "s/^\(TarvexCov: FDC Output Files Directory: \)out$/\1$dirOutText/" \
      "$example/expected/stdout" > "$work/expected-stdout"
  cp "$example/in/"* "$work/in-before/"
  cp "$example/expected/out/"* "$work/expected-out/"
  local pair old new
  for pair in "$@"; do
    old=${pair%%=*} new=${pair#*=}
    mv "$work/in-before/$old" "$work/in-before/$new"
    mv "$work/expected-out/$old" "$work/expected-out/$new"
    sed -i "s/^\(TarvexCov: analysing \)$old$/\1$(printf '%s' "$new" | sed 's/[\\&/]/\\&/g')/" \
      "$work/expected-stdout"
  done
  cp "$example/expected/report" "$work/expected-report"
  to_crlf "$work"
  cp "$work/in-before/"* "$work/$inFolder/"
  # The example's arguments are in, out and the version: the version is kept.
  (cd "$work" && env -u KELDRADIR LANG=C LC_ALL=C wine "$tool" "$dirIn" "$dirOut" \
     "$(sed -n 3p "$example/args")" < /dev/null > "$work/stdout" 2> "$work/stderr"
   echo $? > "$work/status")
  problems=()
  cmp -s "$work/stdout" "$work/expected-stdout" || problems+=("stdout differs:
$(diff "$work/expected-stdout" "$work/stdout" | cat -A | head -n 20)")
  [ "$(cat "$work/status")" = "$(cat "$example/expected/status")" ] ||
    problems+=("exit status $(cat "$work/status"), expected $(cat "$example/expected/status")")
  cmp -s "$work/$inFolder/tvxcovstat.cov" "$work/expected-report" ||
    problems+=("report differs or is missing")
  rm -f "$work/$inFolder/tvxcovstat.cov"
  diff -r "$work/in-before" "$work/$inFolder" > /dev/null ||
    problems+=("input folder changed or holds a file left behind")
  diff -r "$work/expected-out" "$work/$outFolder" > "$work/outdiff" ||
    problems+=("output folder differs:
$(head -n 30 "$work/outdiff")")
  [ -s "$work/stderr" ] && problems+=("standard error is not empty")
  verdict "wine $label" "${problems[@]}"
  rm -rf "$work"
}

# Names that only look like FDC files to the runtime's "*.fdc" search, through their 8.3 short
# names: only a.fdc is converted, and nothing is written under the other names.
run_near_names() {
  local example=$examples/element-markers work; work=$(mktemp -d)
  mkdir "$work/in" "$work/out"
  cp "$example/in/Lamp.fdc" "$work/in/a.fdc"
  local name
  for name in a.fdcx b.fdc_old c.fdc1 e.fdc~; do cp "$example/in/Lamp.fdc" "$work/in/$name"; done
  to_crlf "$work/in"
  cp -r "$work/in" "$work/in-before"
  (cd "$work" && env -u KELDRADIR LANG=C LC_ALL=C wine "$tool" in out 6.5.341.0 \
     < /dev/null > "$work/stdout" 2> "$work/stderr"; echo $? > "$work/status")
  problems=()
  local analysed; analysed=$(grep -a '^TarvexCov: analysing ' "$work/stdout" | tr -d '\r' | xargs)
  [ "$analysed" = "TarvexCov: analysing a.fdc" ] || problems+=("analysed: $analysed")
  [ "$(cat "$work/status")" = 1 ] || problems+=("exit status $(cat "$work/status"), expected 1")
  local written; written=$(ls -A "$work/out" | xargs)
  [ "$written" = "a.fdc" ] || problems+=("out holds $written")
  rm -f "$work/in/tvxcovstat.cov"
  diff -r "$work/in-before" "$work/in" > /dev/null ||
    problems+=("input folder changed or holds a file left behind")
  verdict "wine only names ending in .fdc are taken, not those whose short name matches" "${problems[@]}"
  rm -rf "$work"
}

# The help on Windows: the usage text first, then the Windows exit codes and the manual beside
# the program instead of the POSIX ones.
run_help() {
  local work; work=$(mktemp -d)
  (cd "$work" && env -u KELDRADIR LANG=C LC_ALL=C wine "$tool" --help < /dev/null \
     > "$work/stdout" 2> "$work/stderr"; echo $? > "$work/status")
  tr -d '\r' < "$work/stdout" > "$work/help"
  problems=()
  [ "$(cat "$work/status")" = 0 ] || problems+=("exit status $(cat "$work/status"), expected 0")
  [ "$(head -n 1 "$work/help")" = "Usage: TarvexCov <dir in> <dir out> <version>" ] ||
    problems+=("first line: $(head -n 1 "$work/help")")
  local line exitLine="  without --strict: the number of FDC files updated, -1 when the version"
  for line in "$exitLine is rejected" \
              "Manual: TarvexCov.txt and README.txt, beside TarvexCov.exe"; do
    grep -qxF -- "$line" "$work/help" || problems+=("no line \"$line\"")
  done
  grep -q 'man TarvexCov\|255' "$work/help" && problems+=("the POSIX exit status or manual shown")
  [ -s "$work/stderr" ] && problems+=("standard error is not empty")
  verdict "wine help with the Windows exit codes and manual" "${problems[@]}"
  rm -rf "$work"
}

# One run through a cmd batch, which sees the whole exit code:
#   run_exit_code LABEL VERSION EXPECTED_CODE EXPECTED_LAST_LINE FILE_COUNT
# The input folder holds FILE_COUNT copies of the element-markers example's Lamp.fdc.
run_exit_code() {
  local label=$1 version=$2 code=$3 lastLine=$4 count=$5
  local work; work=$(mktemp -d)
  mkdir "$work/in" "$work/out"
  cp "$examples/element-markers/in/Lamp.fdc" "$work/Lamp.fdc"
  to_crlf "$work/Lamp.fdc"
  local i
  for ((i = 1; i <= count; i++)); do cp "$work/Lamp.fdc" "$work/in/$(printf 'f%03d.fdc' "$i")"; done
  cp "$tool" "$work/TarvexCov.exe"
  printf '@echo off\r\nTarvexCov.exe in out %s > stdout\r\n>code echo %%ERRORLEVEL%%\r\nexit /b %%ERRORLEVEL%%\r\n' \
    "$version" > "$work/run.bat"
  (cd "$work" && env -u KELDRADIR LANG=C LC_ALL=C wine cmd /c run.bat < /dev/null \
     > /dev/null 2> "$work/stderr"; echo $? > "$work/status")
  problems=()
  local seen; seen=$(tr -d '\r' < "$work/code" 2>/dev/null)
  [ "$seen" = "$code" ] || problems+=("exit code $seen, expected $code")
  [ "$(cat "$work/status")" = "$((code & 255))" ] ||
    problems+=("wine exit status $(cat "$work/status"), expected $((code & 255))")
  [ "$(tail -n 1 "$work/stdout")" = "$lastLine"$'\r' ] ||
    problems+=("last line of stdout: $(tail -n 1 "$work/stdout" | cat -A)")
  local expectedOut=$count; [ "$code" -lt 0 ] && expectedOut=0
  local made; made=$(find "$work/out" -type f -name 'f[0-9][0-9][0-9].fdc' | wc -l)
  local all; all=$(find "$work/out" -type f | wc -l)
  [ "$made" = "$expectedOut" ] && [ "$all" = "$expectedOut" ] ||
    problems+=("$made output files and $((all - made)) others, expected $expectedOut")
  if [ "$code" -ge 0 ]; then
    [ -f "$work/in/tvxcovstat.cov" ] || problems+=("no report")
  else
    [ -e "$work/in/tvxcovstat.cov" ] && problems+=("a report after a rejected version")
  fi
  [ -e "$work/in/tvxcovsync.cov" ] && problems+=("tvxcovsync.cov left behind")
  verdict "wine $label" "${problems[@]}"
  rm -rf "$work"
}

# The input folder given again as the output folder, by another path that ends in a
# backslash: each file is refused unread, named with the doubled backslash it was given. An
# earlier report is there: it is never replaced, and the new one is not left behind.
# Standard error tells why each file is refused, and that the earlier report is kept.
run_same_folder() {
  local work; work=$(mktemp -d)
  mkdir "$work/in" "$work/in-before"
  cp "$examples/element-markers/in/"* "$work/in-before/"
  cat > "$work/expected-stdout" <<'TEXT'
TarvexCov: FDC Input Files Directory: in
TarvexCov: FDC Output Files Directory: in\.\
Processing generated code from Tarvex (ver:6.5.341.0).
TarvexCov: analysing Door.fdc
TarvexCov: Unable to create the file in\.\\Door.fdc !
TarvexCov: analysing Lamp.fdc
TarvexCov: Unable to create the file in\.\\Lamp.fdc !
TarvexCov: 0 FDC Files updated
TEXT
  echo "an earlier report" > "$work/in-before/tvxcovstat.cov"
  to_crlf "$work"
  cp "$work/in-before/"* "$work/in/"
  (cd "$work" && env -u KELDRADIR LANG=C LC_ALL=C wine "$tool" in 'in\.\' 6.5.341.0 \
     < /dev/null > "$work/stdout" 2> "$work/stderr"; echo $? > "$work/status")
  problems=()
  cmp -s "$work/stdout" "$work/expected-stdout" || problems+=("stdout differs:
$(diff "$work/expected-stdout" "$work/stdout" | cat -A | head -n 20)")
  [ "$(cat "$work/status")" = 0 ] || problems+=("exit status $(cat "$work/status"), expected 0")
  diff -r "$work/in-before" "$work/in" > /dev/null ||
    problems+=("input folder or earlier report changed, or a file left behind")
  # Beside each refusal, why; then the earlier report kept, its path joined by "\".
  local name
  { for name in Door Lamp; do
      printf 'TarvexCov: in\\.\\\\%s.fdc: the input file itself, never written\n' "$name"
    done
    printf '%s\n' "TarvexCov: in\\tvxcovstat.cov: kept from an earlier run; remove it to keep this run's report"
  } > "$work/expected-stderr"
  cmp -s <(tr -d '\r' < "$work/stderr") "$work/expected-stderr" || problems+=("stderr differs:
$(diff "$work/expected-stderr" "$work/stderr" | head -n 10)")
  verdict "wine input folder given as the output folder, earlier report kept" "${problems[@]}"
  rm -rf "$work"
}

# Hard links planted at the names of the temporary, working and report files (one to an
# input file, the others to files outside both folders): each name is removed and the file
# created new, so the input and the other names of those files stay as they were. (Wine shows
# a symbolic link as its target, so only hard links behave under it as they do on Windows.)
run_planted_links() {
  local example=$examples/element-markers work; work=$(mktemp -d)
  mkdir "$work/in" "$work/out" "$work/in-before"
  cp "$example/in/"* "$work/in-before/"
  cp "$example/expected/stdout" "$work/expected-stdout"
  to_crlf "$work"
  cp "$work/in-before/"* "$work/in/"
  local v
  for v in victim victim2 victim3; do echo "$v stays" > "$work/$v"; done
  ln "$work/in/Lamp.fdc" "$work/out/Door.fd_"
  ln "$work/victim" "$work/out/Lamp.fd_"
  ln "$work/victim3" "$work/out/Door.fd~"
  ln "$work/victim2" "$work/in/tvxcovsync.cov"
  (cd "$work" && env -u KELDRADIR LANG=C LC_ALL=C wine "$tool" in out 6.5.341.0 \
     < /dev/null > "$work/stdout" 2> "$work/stderr"; echo $? > "$work/status")
  problems=()
  cmp -s "$work/stdout" "$work/expected-stdout" || problems+=("stdout differs:
$(diff "$work/expected-stdout" "$work/stdout" | cat -A | head -n 20)")
  [ "$(cat "$work/status")" = 2 ] || problems+=("exit status $(cat "$work/status"), expected 2")
  for v in victim victim2 victim3; do
    [ "$(cat "$work/$v")" = "$v stays" ] || problems+=("$v was written")
  done
  rm -f "$work/in/tvxcovstat.cov"
  diff -r "$work/in-before" "$work/in" > /dev/null ||
    problems+=("input folder changed or holds a file left behind")
  [ "$(ls -A "$work/out")" = "$(printf 'Door.fdc\nLamp.fdc')" ] ||
    problems+=("out holds $(ls -A "$work/out")")
  local f
  for f in Door.fdc Lamp.fdc; do
    cmp -s <(tr -d '\r' < "$work/out/$f") "$example/expected/out/$f" ||
      problems+=("out/$f is not the complete conversion")
  done
  verdict "wine hard links planted at the names of the files the tool creates" "${problems[@]}"
  rm -rf "$work"
}

# A file with another name (a hard link) is never converted ahead of its turn: on Windows, a
# name whose file is open under another name cannot be replaced, and the other name may be an
# output that a file before it places. C.fdc's input, or its earlier output, is out/A.fdc under
# another name; B.fdc's input has another name outside both folders, so that it too is
# converted in its turn. strace holds up the first write of A's output 0.3 s, so that a worker
# has C open first if it may, and each thread's first read of B's and C's files 1.5 s: C's
# stays open while A is placed, and in their turns A is placed while B is read, before C is.
# --jobs 2 must give what --jobs 1 gives, under the same holds.
#   run_several_names LABEL input|output
run_several_names() {
  local label=$1 which=$2 between=${3:-B} work; work=$(mktemp -d)
  local jobs paths=() f
  for jobs in 1 2; do
    local run=$work/jobs$jobs
    mkdir -p "$run/in" "$run/out"
    cp "$examples/element-markers/in/Door.fdc" "$run/in/A.fdc"
    cp "$examples/element-markers/in/Lamp.fdc" "$run/in/B.fdc"
    to_crlf "$run/in"
    ln "$run/in/B.fdc" "$run/B-elsewhere.fdc"
    # Without B, C comes right after A, whose output still waits while C is read.
    [ "$between" = B ] || mv "$run/in/B.fdc" "$run/B-source.fdc"
    printf 'VE 3 Tarvex 6.5.300.0\r\nFD 1\r\nthe earlier output of A\r\n' > "$run/out/A.fdc"
    if [ "$which" = input ]; then
      ln "$run/out/A.fdc" "$run/in/C.fdc"
    else
      cp "$run/B-elsewhere.fdc" "$run/in/C.fdc"
      ln "$run/out/A.fdc" "$run/out/C.fdc"
    fi
    paths=()
    for f in in/B.fdc in/C.fdc out/C.fdc out/A.fd_ out/A.fd~; do paths+=(-P "$run/$f"); done
    # The wine server and its services start first, outside strace, which would wait for them.
    wineserver -k > /dev/null 2>&1; wineserver -p && wine cmd /c exit 0 < /dev/null
    (cd "$run" && env -u KELDRADIR LANG=C LC_ALL=C strace -f -qq --seccomp-bpf -o /dev/null \
       -e trace=read,write,pwrite64 -e inject=write,pwrite64:delay_enter=300000:when=1 \
       -e inject=read:delay_enter=1500000:when=1 "${paths[@]}" \
       wine "$tool" --jobs "$jobs" in out 6.5.341.0 < /dev/null > stdout 2> stderr
     echo $? > status)
    wineserver -k > /dev/null 2>&1
  done
  problems=()
  for f in stdout stderr status; do
    cmp -s "$work/jobs1/$f" "$work/jobs2/$f" || problems+=("$f differs from --jobs 1:
$(diff "$work/jobs1/$f" "$work/jobs2/$f" | cat -A | head -n 10)")
  done
  diff -r "$work/jobs1/out" "$work/jobs2/out" > /dev/null || problems+=("out/ differs from --jobs 1")
  grep -q 'Unable' "$work/jobs1/stdout" && problems+=("--jobs 1 failed a file:
$(grep -a 'Unable' "$work/jobs1/stdout")")
  verdict "wine $label" "${problems[@]}"
  rm -rf "$work"
}

# The element-markers example run by the TarvexCov.exe of the unpacked ZIP, with KELDRADIR
# naming the unpacked folder (as a Windows path) and the given locale variables:
#   run_language LABEL fr|en CATALOGUE VARIABLE=VALUE...
# CATALOGUE is "shipped", "damaged" (cut short by one byte), "as-en" (the French catalogue
# also under the name tarvexcov_en.qm, so that wine's user locale, en-US where the Unix
# environment names none, reaches it) or "beside" (the shipped one with KELDRADIR unset: the
# program, started from another folder, finds the lib\locale beside it). fr: standard output
# and report are the French texts that the Linux build prints in UTF-8 (tests/windows/french),
# here in the ANSI code page (wine takes cp1252 for French and English) with CR LF; en: the
# example's English texts.
run_language() {
  local label=$1 language=$2 catalogue=$3; shift 3
  local example=$examples/element-markers work; work=$(mktemp -d)
  (cd "$work" && cmake -E tar xf "$zip")
  local folder; folder=$(ls -d "$work"/TarvexCov-*/)
  local qm=$folder/lib/locale/tarvexcov_fr.qm
  case $catalogue in
    damaged) head -c "$(($(stat -c %s "$qm") - 1))" "$qm" > "$qm.cut" && mv "$qm.cut" "$qm" ;;
    as-en) cp "$qm" "$folder/lib/locale/tarvexcov_en.qm" ;;
  esac
  mkdir "$work/in" "$work/out" "$work/in-before"
  cp "$example/in/"* "$work/in-before/"
  if [ "$language" = fr ]; then
    iconv -f UTF-8 -t CP1252 "$here/french/stdout" > "$work/expected-stdout"
    iconv -f UTF-8 -t CP1252 "$here/french/report" > "$work/expected-report"
  else
    cp "$example/expected/stdout" "$work/expected-stdout"
    cp "$example/expected/report" "$work/expected-report"
  fi
  to_crlf "$work/in-before" "$work/expected-stdout" "$work/expected-report"
  cp "$work/in-before/"* "$work/in/"
  local installDir; installDir=$(winepath -w "$folder" 2>/dev/null)
  local setting=(KELDRADIR="${installDir%\\}")
  [ "$catalogue" = beside ] && setting=()
  (cd "$work" && env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE -u KELDRADIR "${setting[@]}" \
     "$@" wine "$folder/TarvexCov.exe" in out 6.5.341.0 < /dev/null > "$work/stdout" \
     2> "$work/stderr"; echo $? > "$work/status")
  problems=()
  cmp -s "$work/stdout" "$work/expected-stdout" || problems+=("stdout differs:
$(diff "$work/expected-stdout" "$work/stdout" | cat -A | head -n 20)")
  [ "$(cat "$work/status")" = 2 ] || problems+=("exit status $(cat "$work/status"), expected 2")
  cmp -s "$work/in/tvxcovstat.cov" "$work/expected-report" ||
    problems+=("report differs or is missing")
  local f
  for f in Door.fdc Lamp.fdc; do
    cmp -s <(tr -d '\r' < "$work/out/$f") "$example/expected/out/$f" ||
      problems+=("out/$f is not the conversion")
  done
  [ -s "$work/stderr" ] && problems+=("standard error is not empty")
  verdict "wine $label" "${problems[@]}"
  rm -rf "$work"
}

run_planted_links
run_renamed "directory arguments ending in a backslash" element-markers 'in\' 'out\'
run_renamed "names holding %" element-markers 'in%1%s' 'out%2%d' \
  'Door.fdc=Do%1or%s.fdc' 'Lamp.fdc=La%%mp%2.fdc'
run_same_folder
if command -v strace > /dev/null && strace -f -qq --seccomp-bpf -o /dev/null true 2> /dev/null
then
  run_several_names "an input that is an earlier output under another name waits its turn" input
  run_several_names "an earlier output that is another under another name waits its turn" output
  run_several_names "an input that is the output just before it under another name" input none
  run_several_names "an output that is the output just before it under another name" output none
else
  echo "skip wine files with several names: strace cannot trace here"
fi
run_near_names
run_help
run_exit_code "300 files updated: exit code 300" 6.5.341.0 300 \
  "TarvexCov: 300 FDC Files updated" 300
run_exit_code "rejected version: exit code -1" 6.5.103.0 -1 \
  "TarvexCov: Bad Version Number (6.5.104.y expected)" 3
# Options after the folders, as cmd users type them: the full count gives way to the strict
# status; a version that starts with a dash and a digit is no option, and is rejected.
run_exit_code "--strict after the arguments: exit code 0, not 300" "6.5.341.0 --strict -j 4" 0 \
  "TarvexCov: 300 FDC Files updated" 300
run_exit_code "a version -6.5.341.0 is no option: exit code -1" -6.5.341.0 -1 \
  "TarvexCov: Bad Version Number (6.5.x.y expected)" 3
if [ -n "$zip" ]; then
  run_language "LANG=fr_FR.UTF-8: French messages in the ANSI code page" fr shipped \
    LANG=fr_FR.UTF-8
  run_language "LC_MESSAGES=fr_CA.UTF-8 over LANG=C: the fr catalogue" fr shipped \
    LANG=C LC_MESSAGES=fr_CA.UTF-8
  run_language "LC_ALL=C over LANG=fr_FR.UTF-8: English" en shipped LC_ALL=C LANG=fr_FR.UTF-8
  run_language "damaged catalogue: English, nothing shown" en damaged LANG=fr_FR.UTF-8
  run_language "no locale variable: the Windows user locale (en-US gives en)" fr as-en
  run_language "KELDRADIR unset: the catalogue in lib\\locale beside TarvexCov.exe" fr beside \
    LANG=fr_FR.UTF-8
else
  echo "skip wine messages in the user's language: no ZIP given"
fi
exit $((failed > 0))
