#!/usr/bin/env bash
# The progress line, with one job and with eight: on a terminal's standard error (a
# pseudo-terminal from `script`) while standard output goes to a file, "[done/total] name"
# drawn in place and erased at the end, a diagnostic on a line of its own, and an interrupted
# run leaving none behind; never when standard output is that terminal too, nor with
# TERM=dumb, nor on a standard error that is a pipe or a file, and never in the report or on
# standard output. progress.sh TOOL
source "$(dirname "$0")/lib.sh"
command -v script > /dev/null || { echo "skip faults.progress: script (util-linux) is missing"; exit 77; }

# Runs COMMAND (a shell command line) with a pseudo-terminal as its standard input, output and
# error; what the terminal shows goes to the file "terminal", the command's status to $status.
on_terminal() {
  TERM=${TERM_FOR_RUN:-xterm} script -qec "$1" /dev/null < /dev/null > terminal 2> /dev/null
  status=$?
}
# What the terminal showed once the progress lines and their erasing are taken out, with the
# terminal's CR LF read as LF.
without_progress() {
  perl -0777 -pe 's/\r\[\d+\/\d+\] [^\e]*\e\[K//g; s/\r\e\[K//g; s/\r\n/\n/g' terminal
}
# True when every progress line drawn is drawn over or erased before anything else comes,
# the end included.
line_left_standing() {
  perl -0777 -ne 'exit(/\r\[\d+\/\d+\] [^\e]*\e\[K(?!\r)/ ? 0 : 1)' terminal
}
# The folder of the cases: files enough that the line moves, one that cannot be read.
lay_out() {
  mkdir in out
  for i in $(seq -w 1 40); do cp "$fixture/Door.fdc" "in/Door$i.fdc"; done
  [ "${1:-}" = with-fifo ] && mkfifo in/Pipe.fdc
  return 0
}

for jobs in 1 8; do
  # The run as a file gets it: the reference for standard output, standard error and the
  # report.
  begin_case "reference-jobs$jobs"
  lay_out with-fifo
  run_tool --jobs "$jobs" in out "$version"
  mv stdout "$scratch/stdout$jobs" && mv stderr "$scratch/stderr$jobs"
  mv in/tvxcovstat.cov "$scratch/report$jobs"

  begin_case "terminal-jobs$jobs"
  lay_out with-fifo
  on_terminal "'$tool' --jobs $jobs in out $version > stdout"
  [ "$status" = 40 ] || fail "exit status $status, expected 40"
  head -c 20 terminal | grep -q $'^\r\\[0/41\\] Door01\\.fdc' ||
    fail "no progress line first: $(head -c 60 terminal | cat -A)"
  line_left_standing && fail "a line is left standing: $(tail -c 100 terminal | cat -A)"
  # The diagnostic stands on a line of its own, the progress line erased before it.
  grep -aqF $'\r\e[KTarvexCov: in/Pipe.fdc: not a regular file\r\n' terminal ||
    fail "the diagnostic does not erase the line: $(cat -A terminal | head -c 400)"
  without_progress | cmp -s - "$scratch/stderr$jobs" ||
    fail "standard error without the line differs: $(without_progress | cat -A | head -n 5)"
  cmp -s stdout "$scratch/stdout$jobs" || fail "stdout differs from a run on files"
  cmp -s in/tvxcovstat.cov "$scratch/report$jobs" || fail "the report differs"

  # Nowhere else: standard output on the terminal too, TERM=dumb, standard error a pipe or a
  # file. Standard error then holds exactly what it holds without a terminal.
  begin_case "no-line-elsewhere-jobs$jobs"
  for way in stdout-on-terminal dumb pipe file; do
    rm -rf in out && lay_out with-fifo
    case $way in
      stdout-on-terminal) on_terminal "'$tool' --jobs $jobs in out $version" ;;
      dumb) TERM_FOR_RUN=dumb on_terminal "'$tool' --jobs $jobs in out $version > stdout" ;;
      pipe) on_terminal "'$tool' --jobs $jobs in out $version 2>&1 > stdout | cat > stderr" ;;
      file) on_terminal "'$tool' --jobs $jobs in out $version > stdout 2> stderr" ;;
    esac
    grep -aq '\[[0-9]*/41\]' terminal stdout in/tvxcovstat.cov 2> /dev/null &&
      fail "$way: a progress line was drawn"
    if [ "$way" = pipe ] || [ "$way" = file ]; then
      cmp -s stderr "$scratch/stderr$jobs" || fail "$way: standard error differs"
      [ -s terminal ] && fail "$way: the terminal shows: $(cat -A terminal | head -c 200)"
    fi
  done
done

# A run interrupted as its report is synced (SIGTERM sent by strace): the line is erased too.
if command -v strace > /dev/null && strace -f -qq -o /dev/null true 2> /dev/null; then
  begin_case interrupted
  lay_out
  on_terminal "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 env --default-signal \
    strace -f -qq -o /dev/null -e trace=fdatasync -e inject=fdatasync:signal=TERM:when=1 \
    '$tool' --jobs 1 in out $version > stdout"
  [ "$status" = 143 ] || fail "exit status $status, expected 143"
  grep -aq '\[0/40\]' terminal || fail "no progress line was drawn"
  line_left_standing && fail "the line is left standing: $(tail -c 100 terminal | cat -A)"
  expect_no_working_files in out
else
  echo "note: strace cannot trace here: the interrupted case is left out"
fi
finish
