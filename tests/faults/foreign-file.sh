#!/usr/bin/env bash
# Two runs at once into an output folder that cannot be locked (write and search rights but
# no read right, so it cannot be opened to lock it), each with an input of its own. Run B
# removes the temporary file that run A waits to move into place and creates its own under
# the name. A never moves or removes B's file and does not count its own file as updated;
# B places its output. Slow syncs, made with strace, hold both runs at the moment that
# matters. foreign-file.sh TOOL
source "$(dirname "$0")/lib.sh"
command -v strace > /dev/null || { echo "skipped: strace is not installed"; exit 77; }
strace -f -qq -o /dev/null true 2> /dev/null ||
  { echo "skipped: strace cannot trace here"; exit 77; }

# Runs the tool with every fdatasync held up for SECONDS first. (A leak check cannot run
# under strace: it is left out in a sanitized build.)
slow_syncs() { # SECONDS DIR_IN
  HOME=$PWD ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    "${unprivileged[@]}" strace -f -qq -o /dev/null \
    -e trace=fdatasync -e inject=fdatasync:delay_enter=$(($1 * 1000000)) \
    "$tool" "$2" out "$version"
}
# Waits (a while at most) until the path exists.
wait_for() {
  local i
  for i in $(seq 1 200); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}

begin_case replaced-while-it-waits
mkdir in-a in-b out
cp "$fixture/Door.fdc" in-a/Door.fdc
cp "$fixture/Lamp.fdc" in-b/Door.fdc
give_to_unprivileged
chmod 333 out
slow_syncs 2 in-a > stdout.a 2> stderr.a & a=$!
wait_for out/Door.fd_ || fail "run A made no temporary file"
a_file=$(stat -c %i out/Door.fd_ 2>/dev/null)
slow_syncs 3 in-b > stdout.b 2> stderr.b & b=$!
# B has replaced A's temporary file once the name names another file.
for i in $(seq 1 200); do
  [ -e out/Door.fd_ ] && [ "$(stat -c %i out/Door.fd_)" != "$a_file" ] && break
  sleep 0.05
done
wait $a; status=$?
expect_status 0
{ run_header in-a out
  echo "TarvexCov: analysing Door.fdc"
  summary_Door
  echo "TarvexCov: Unable to create the file out/Door.fdc !"
  echo "TarvexCov: 0 FDC Files updated"; } > expected
mv stdout.a stdout && mv stderr.a stderr
expect_diagnostics "out/Door.fd_: replaced by another program, not moved into place"
expect_stdout
# Had A moved or removed B's file, B could not place it now.
wait $b; status=$?
expect_status 1
{ run_header in-b out
  echo "TarvexCov: analysing Door.fdc"
  summary_Lamp
  echo "TarvexCov: 1 FDC Files updated"; } > expected
mv stdout.b stdout && mv stderr.b stderr
expect_stdout
chmod 755 out
cmp -s "$reference/out/Lamp.fdc" out/Door.fdc || fail "the output is not run B's complete one"
expect_no_working_files in-a in-b out

finish
