#!/usr/bin/env bash
# Two runs at once on the same folders (a retried CI job, two jobs sharing a workspace), and
# two runs with different inputs into one output folder. Runs on a folder take turns: each
# output is always one complete conversion, a run never counts a file it did not place
# whole, and nothing is left behind. concurrent-runs.sh TOOL [ROUNDS]
source "$(dirname "$0")/lib.sh"
rounds=${2:-8}

# A file of many sections (about 10 MB), which is assembled in a working file; FD_NUMBER
# tells generations apart.
make_big() { # FILE FD_NUMBER
  local section i
  section=$(large_section "$2")$'\n'
  for i in $(seq 1 3000); do printf '%s' "$section"; done > "$1"
}
# The conversion of each generation, made by a run alone, in the scratch folder like
# every case.
cd "$scratch" && mkdir generations && cd generations || exit 2
mkdir -p gen1/in gen1/out gen2/in gen2/out
make_big gen1/in/Big.fdc 1
make_big gen2/in/Big.fdc 2
(cd gen1 && "$tool" in out "$version" > /dev/null)
(cd gen2 && "$tool" in out "$version" > /dev/null)
gen1=$PWD/gen1/out/Big.fdc
gen2=$PWD/gen2/out/Big.fdc
cmp -s "$gen1" "$gen2" && fail "the two generations do not differ"

# Both runs convert the same file; the one that comes second finds the output up to date.
begin_case same-folders-at-once
mkdir in && cp "$(dirname "$gen2")/../in/Big.fdc" in/
for round in $(seq 1 "$rounds"); do
  rm -rf out && mkdir out && cp "$gen1" out/Big.fdc
  "$tool" in out "$version" > stdout.a 2>&1 & a=$!
  "$tool" in out "$version" > stdout.b 2>&1 & b=$!
  wait $a; sa=$?; wait $b; sb=$?
  cmp -s "$gen2" out/Big.fdc || fail "round $round: the output is not one complete conversion"
  [ $((sa + sb)) = 1 ] || fail "round $round: $sa and $sb files counted as updated, expected 1 in all"
  grep -q "up to date" stdout.a stdout.b || fail "round $round: neither run found the output up to date"
  expect_no_working_files in out
done

# Different inputs into one output folder: the output is always one of the two complete
# conversions.
begin_case different-inputs-one-output-folder
mkdir in1 in2 out
cp "$(dirname "$gen1")/../in/Big.fdc" in1/
cp "$(dirname "$gen2")/../in/Big.fdc" in2/
for round in $(seq 1 "$rounds"); do
  "$tool" in1 out "$version" > stdout.a 2>&1 & a=$!
  "$tool" in2 out "$version" > stdout.b 2>&1 & b=$!
  wait $a; wait $b
  cmp -s "$gen1" out/Big.fdc || cmp -s "$gen2" out/Big.fdc ||
    fail "round $round: the output is not one complete conversion"
  expect_no_working_files in1 in2 out
done

# A run waits while another holds the output folder, then runs as usual.
begin_case waits-for-the-folder
make_input Door.fdc Lamp.fdc
mkdir out
# The folder is held until the run is seen waiting for it: the holder takes the lock first
# and says so with a file of its own, and the run says it waits on its standard error.
flock out sh -c ': > held; while [ -e held ]; do sleep 0.02; done' & holder=$!
for _ in $(seq 1 1500); do [ -e held ] && break; sleep 0.02; done
"$tool" in out "$version" > stdout 2> stderr & run=$!
for _ in $(seq 1 1500); do
  grep -q "waiting for another run" stderr && break
  kill -0 $run 2>/dev/null || break
  sleep 0.02
done
kill -0 $run 2>/dev/null || fail "the run did not wait for the folder"
[ -z "$(ls -A out)" ] || fail "the run wrote while the folder was held: $(ls -A out)"
rm -f held
wait $holder; wait $run; status=$?
cp "$reference/stdout" expected
expect_status 2
expect_diagnostics "waiting for another run on out to finish"
expect_stdout
expect_new Door.fdc
expect_new Lamp.fdc

finish
