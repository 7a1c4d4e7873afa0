# Shared by the fault scenarios (sourced, with the tool's path as the scenario's argument):
# a scratch folder per case, the tool run, and the checks that every case makes.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixture=$here/fixture
version=6.5.341.0
scratch=$(mktemp -d /tmp/tarvexcov-faults-XXXXXX)
chmod 755 "$scratch"
# A copy of the tool that an unprivileged user can run whatever folder the build lies in.
cp "$(realpath "$1")" "$scratch/TarvexCov" && chmod 755 "$scratch/TarvexCov"
tool=$scratch/TarvexCov
# Whether the tool is built with a sanitizer, as the build says itself: TARVEXCOV_SANITIZE,
# which the test suite sets to the build's sanitizers (set it when running a scenario by hand
# on a sanitized build). Looking at the binary through a pipe missed it whenever the pipe
# broke early.
sanitized() { [ -n "${TARVEXCOV_SANITIZE:-}" ]; }
# Whatever a scenario makes before its first case stays in the scratch folder too.
cd "$scratch" || exit 2
cleanup() {
  # A small file system that a case mounted is released even when the case broke off.
  awk -v s="$scratch/" 'index($2, s) == 1 { print $2 }' /proc/mounts | xargs -r -n 1 umount
  chmod -R u+rwx "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
case_name=
case_count=0

fail() {
  echo "FAIL $case_name: $*"
  failures=$((failures + 1))
}

# A sanitized tool writes each report to a file of the case's own (log_path; the sanitizer
# adds the process id), not to standard error, which a case that checks only the status
# would lose: any report fails its case and is shown whole with it. The folder is open to
# the unprivileged user's runs too.
reports=$scratch/sanitizer-reports
mkdir -m 1777 "$reports"
sanitizer_options=("${ASAN_OPTIONS-}" "${UBSAN_OPTIONS-}" "${TSAN_OPTIONS-}")
# The sanitizers split their options at spaces and commas, which case names hold.
log_reports_as() { # NAME
  local log=log_path=$reports/${1//[^A-Za-z0-9._-]/_}
  export ASAN_OPTIONS=${sanitizer_options[0]:+${sanitizer_options[0]}:}$log
  export UBSAN_OPTIONS=${sanitizer_options[1]:+${sanitizer_options[1]}:}$log
  export TSAN_OPTIONS=${sanitizer_options[2]:+${sanitizer_options[2]}:}$log
}
log_reports_as setup
expect_no_sanitizer_report() {
  local report
  for report in "$reports"/*; do
    [ -f "$report" ] || continue
    fail "sanitizer report ${report##*/}:
$(cat "$report")"
    rm -f "$report"
  done
}

# Starts a case in a fresh folder, which becomes the current directory.
begin_case() {
  expect_no_sanitizer_report
  case_name=$1
  case_count=$((case_count + 1))
  cd "$scratch" && mkdir "$case_count-$case_name" && cd "$case_count-$case_name" || exit 2
  log_reports_as "$case_count-$case_name"
}

# in/ with the named fixture files.
make_input() {
  mkdir -p in
  for name in "$@"; do cp "$fixture/$name" in/; done
}

# The output that an earlier run left for an input file: another FD number, so the file is
# converted again.
previous_text() { printf 'VE 3 Tarvex 6.5.300.0\nFD 1\nprevious output of %s\n' "$1"; }
make_previous() {
  mkdir -p "${2:-out}"
  previous_text "$1" > "${2:-out}/$1"
}

# Forty transitions, each with its branch, for the large inputs.
forty_transitions() {
  local i
  for i in $(seq 1 40); do
    printf "//{{{ZMT transition 't%s'\n@BRANCH MARK=TB ID=%s SUM=1@{\n" "$i" "$i"
    printf '  step(%s);\n}@/BRANCH@@/NODE@\n' "$i"
  done
}
# One section of the large inputs: a deferred state and forty transitions; FD_NUMBER tells
# generations apart.
large_section() { # FD_NUMBER
  printf 'VE 3\nFD %s\n@RIK\n   ("&Functions"=0,\n    "-&Exits"=1),\n' "$1"
  printf '    "Functions and exits"=0),\n'
  printf "NODE TYPE=FILE NAME=\"Big.cpp\"@@ALT@//{{{ZMT classifier 'House::Big'\n"
  printf "//{{{ZMT state 'Idle'\n@BRANCH MARK=TB ID=1 SUM=0@{\n"
  forty_transitions
}

# One file of one big section: a state whose transition's action is LINES long lines (50
# bytes each), its STATE records inline (written where they stand, so the temporary file
# becomes the output, synced behind the scan) or deferred (kept for the end of the section).
big_section_input() { # inline|deferred LINES
  large_section 7 | head -n 7
  [ "$1" = inline ] && printf '@NODE TYPE=FUNCTION NAME="void _ZOVABehavior"\n'
  printf "//{{{ZMT state 'Idle'\n@BRANCH MARK=TB ID=1 SUM=0@{\n"
  printf "//{{{ZMT transition 'go'\n@BRANCH MARK=TB ID=2 SUM=1@{\n"
  yes '  step(1); // a long action, copied to the output' | head -n "$2"
  printf '}@/BRANCH@@/NODE@\n'
}

# The tool's output for each fixture file, from a run on a healthy file system.
reference=$scratch/reference
mkdir "$reference" "$reference/in" "$reference/out"
cp "$fixture"/*.fdc "$reference/in/"
(cd "$reference" && "$tool" in out "$version" > stdout)

# The libraries the suite built for the tool to preload (in TARVEXCOV_SHIMS) where a case
# needs a moment of the run made certain or a call failed that nothing else can fail: true
# with the path in $shim when the named one is there, else a line that skips the case.
shim_for() { # NAME
  shim=${TARVEXCOV_SHIMS:+$TARVEXCOV_SHIMS/libtvx-$1.so}
  [ -n "$shim" ] && [ -f "$shim" ] && return 0
  echo "skip faults.$(basename "$0" .sh).$case_name: no preloaded library here (LD_PRELOAD)"
  return 1
}
# Runs the tool in the case folder with $shim preloaded (ahead of a sanitizer's runtime, which
# is told so), the signals at their default actions whatever the test's shell ignores.
run_tool_preloaded() {
  HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
    env --default-signal LD_PRELOAD="$shim" "$tool" "$@" > stdout 2> stderr &
  wait $! 2> /dev/null; status=$?
}
# True when strace can trace the tool here; strace_works also skips the case with a line when
# it cannot.
strace_usable() { command -v strace > /dev/null && strace -f -qq -o /dev/null true 2> /dev/null; }
strace_works() {
  strace_usable && return 0
  echo "skip faults.$(basename "$0" .sh).$case_name: strace cannot trace here"
  return 1
}

# The unprivileged user that permission faults run as: permission bits do not stop root.
unprivileged=()
if [ "$(id -u)" = 0 ]; then
  unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
# Hands the case folder to that user.
give_to_unprivileged() {
  if [ "$(id -u)" = 0 ]; then chown -R 65534:65534 .; fi
}

# Runs the tool in the case folder; stdout, stderr and the status are kept.
run_tool() {
  HOME=$PWD "$tool" "$@" > stdout 2> stderr
  status=$?
}
run_tool_unprivileged() {
  HOME=$PWD "${unprivileged[@]}" "$tool" "$@" > stdout 2> stderr
  status=$?
}

# Messages 1, 2 and 6, which open every run with an accepted version.
run_header() {
  printf 'TarvexCov: FDC Input Files Directory: %s\n' "$1"
  printf 'TarvexCov: FDC Output Files Directory: %s\n' "$2"
  printf 'Processing generated code from Tarvex (ver:%s).\n' "$version"
}
# Message 14 with the counts of the fixture's sections.
summary() {
  printf 'TarvexCov: Finding\n%s Operation(s)\n%s State(s)\n-> %s EntryAction(s)\n' "$1" "$2" "$3"
  printf ',-> %s ExitAction(s)\n%s Transition(s)\n -> %s Guard(s) \n%s ChoicePoint(s)\n' \
         "$4" "$5" "$6" "$7"
}
summary_Door() { summary 0 1 0 0 1 0 0; }
summary_Lamp() { summary 0 1 0 0 0 0 0; }

# The checks. Expected standard output is read from the file "expected".
expect_status() { [ "$status" = "$1" ] || fail "exit status $status, expected $1"; }
# The diagnostics a case that makes a fault on purpose expects on standard error, one line
# each ("TarvexCov: " is put in front); checked by the next expect_stdout.
expect_diagnostics() {
  printf 'TarvexCov: %s\n' "$@" > expected_stderr
}
expect_stdout() {
  cmp -s stdout expected || fail "stdout differs:
$(diff expected stdout | head -n 20)"
  # Only the expected diagnostics go to standard error: a sanitizer report or a crash
  # message would come in addition.
  if [ -f expected_stderr ]; then
    cmp -s stderr expected_stderr || fail "stderr differs:
$(diff expected_stderr stderr | head -n 20)"
    rm -f expected_stderr
  else
    [ -s stderr ] && fail "stderr is not empty:
$(head -n 20 stderr)"
  fi
}
expect_input_unchanged() {
  for name in "$@"; do
    cmp -s "$fixture/$name" "in/$name" || fail "input $name changed"
  done
}
expect_previous() { # NAME [DIR]
  cmp -s <(previous_text "$1") "${2:-out}/$1" || fail "previous output $1 not kept as it was"
}
expect_new() { # NAME [DIR]
  # A FIFO left in its place would make cmp wait: only a regular file can be the output.
  [ -f "${2:-out}/$1" ] && cmp -s "$reference/out/$1" "${2:-out}/$1" || fail "output $1 is not the complete new one"
}
# No working file in the given folders: temporary section files, assembled outputs, the
# report under its working name.
expect_no_working_files() {
  local left
  left=$(find "$@" -maxdepth 1 \( -name '*.fd_' -o -name '*.fd~' -o -name '*.tvx*' -o -name tvxcovsync.cov \) \
         2>/dev/null)
  [ -z "$left" ] || fail "working files left: $left"
}
expect_report() { # TEXT: the content of in/tvxcovstat.cov
  cmp -s <(printf '%s' "$1") in/tvxcovstat.cov || fail "report differs:
$(cat in/tvxcovstat.cov 2>&1 | head -n 5)"
}

finish() {
  expect_no_sanitizer_report
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "ok: $case_count case(s)"
}
