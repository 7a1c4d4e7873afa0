#!/usr/bin/env bash
# The process killed (SIGKILL) at random moments while it rewrites two large FDC files, one
# of many sections (assembled in a working file) and one of a single section (its temporary
# file moved into place). After every kill each output file is the previous one or the
# complete new one, and the next run converts it correctly and leaves no working file of
# its own. kill-during-rewrite.sh TOOL [KILLS]; KILL_SEED sets the random moments.
source "$(dirname "$0")/lib.sh"
kills=${2:-16}
seed=${KILL_SEED:-$$}
RANDOM=$seed
echo "kill moments from KILL_SEED=$seed"

# Many sections with deferred STATE records, and one section whose STATE records are all
# inline; FD_NUMBER tells the two generations apart.
make_large_inputs() { # FD_NUMBER
  local section two_chains i
  section=$(large_section "$1")$'\n'
  for i in $(seq 1 1500); do printf '%s' "$section"; done > in/Big.fdc
  two_chains=$(forty_transitions | head -n 8)
  { printf '%s' "${section%%//\{\{\{ZMT state*}"
    printf '@NODE TYPE=FUNCTION NAME="void _ZOVABehavior()"@Function\n'
    for i in $(seq 1 3000); do
      printf "//{{{ZMT state 's%s'\n@BRANCH MARK=TB ID=%s SUM=0@{\n%s\n" "$i" "$i" "$two_chains"
    done; } > in/Wide.fdc
}

begin_case killed
mkdir in out
make_large_inputs 1
run_tool in out "$version"
[ "$status" = 2 ] || fail "the earlier generation was not converted (status $status)"
mkdir previous && cp out/*.fdc previous/
make_large_inputs 5
mkdir inputs && cp in/*.fdc inputs/
echo "inputs: $(du -sh in | cut -f1); outputs: $(du -sh out | cut -f1)"

# The new outputs, and how long a whole run takes.
start=$(date +%s%N)
run_tool in out "$version"
duration_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$status" = 2 ] || fail "the new generation was not converted (status $status)"
mkdir new && cp out/*.fdc new/
cmp -s previous/Big.fdc new/Big.fdc && fail "the two generations do not differ"
echo "a whole run takes $duration_ms ms"

same_as() { cmp -s "$1" "$2"; }
landed_previous=0 landed_new=0 landed_mixed=0
for k in $(seq 1 "$kills"); do
  rm -rf out in/tvxcovstat.cov && cp -r previous out
  delay_ms=$(( RANDOM % (duration_ms + duration_ms / 5 + 1) ))
  "$tool" in out "$version" > /dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  for name in Big.fdc Wide.fdc; do
    if same_as out/$name previous/$name; then landed_previous=$((landed_previous + 1))
    elif same_as out/$name new/$name; then landed_new=$((landed_new + 1))
    else
      landed_mixed=$((landed_mixed + 1))
      fail "kill $k after $delay_ms ms: $name is neither the previous nor the new output"
    fi
    cmp -s inputs/$name in/$name || fail "kill $k: input $name changed"
  done
  # The next run finishes the conversion. A report that the killed run placed before the
  # kill is put aside: the next run would keep it, and say so.
  rm -f in/tvxcovstat.cov
  run_tool in out "$version"
  [ -s stderr ] && fail "kill $k: the next run wrote to stderr: $(head -n 5 stderr)"
  case $status in 0 | 1 | 2) ;; *) fail "kill $k: the next run ended with status $status" ;; esac
  for name in Big.fdc Wide.fdc; do
    same_as out/$name new/$name || fail "kill $k: the next run did not convert $name"
  done
  # The next run clears away the working files that the killed run left: only the outputs
  # remain.
  left=$(cd out && ls -A | grep -v -x -e Big.fdc -e Wide.fdc)
  [ -z "$left" ] || fail "kill $k: files left in out: $left"
  expect_no_working_files in
done
echo "after $kills kills: $landed_previous outputs were the previous ones," \
     "$landed_new the new ones, $landed_mixed neither"
finish
