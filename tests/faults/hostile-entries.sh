#!/usr/bin/env bash
# Entries that a hostile or careless user leaves where the tool creates or reads files: links
# planted at the names of its temporary, working and report files, input and output entries
# that are no regular files, and names at the file system's length limit. Whatever is
# planted, the input stays byte for byte, nothing outside the two folders is written, the run
# never hangs, and each output is the previous one or the complete new one.
# hostile-entries.sh TOOL
source "$(dirname "$0")/lib.sh"

# Runs the tool, but never for longer than a few seconds: a hang is a failure of its own.
run_bounded() {
  HOME=$PWD timeout 20 "$tool" "$@" > stdout 2> stderr
  status=$?
  [ "$status" = 124 ] && fail "the run hung and was stopped"
}
expect_untouched() { # FILE TEXT
  [ ! -L "$1" ] && [ "$(cat "$1")" = "$2" ] || fail "$1 was written or replaced"
}
expect_regular() {
  for f in "$@"; do [ -f "$f" ] && [ ! -L "$f" ] || fail "$f is not a regular file"; done
}

# Links at the names of the section's temporary file (one to the input itself, one to a file
# outside both folders), of the file's working file and of the report's working name.
begin_case links-at-working-names
make_input Door.fdc Lamp.fdc
mkdir out
for v in victim victim2 victim3; do echo "$v stays" > $v; done
ln -s ../in/Door.fdc out/Door.fd_
ln -s ../victim out/Lamp.fd_
ln -s ../victim3 out/Door.fd~
ln -s ../victim2 in/tvxcovsync.cov
run_bounded in out "$version"
cp "$reference/stdout" expected
expect_status 2
expect_stdout
expect_input_unchanged Door.fdc Lamp.fdc
for v in victim victim2 victim3; do expect_untouched $v "$v stays"; done
expect_regular out/Door.fdc out/Lamp.fdc in/tvxcovstat.cov
expect_new Door.fdc
expect_new Lamp.fdc
cmp -s "$reference/in/tvxcovstat.cov" in/tvxcovstat.cov || fail "the report is not the whole one"
expect_no_working_files in out
[ -z "$(find in out -type l)" ] || fail "links left: $(find in out -type l)"

# Input entries that are no regular files: a FIFO (opening it would wait for a writer), and
# links to endless devices. Each is refused as unreadable and the run goes on. Existing
# outputs that are no regular files give no FD number: the file is converted and its new
# output replaces the entry, never written through it.
begin_case entries-that-are-no-files
make_input Door.fdc Lamp.fdc
mkfifo in/Pipe.fdc
ln -s /dev/zero in/Zero.fdc
ln -s /dev/urandom in/Random.fdc
mkdir out
mkfifo out/Door.fdc
ln -s /dev/zero out/Lamp.fdc
run_bounded in out "$version"
{ head -n 3 "$reference/stdout"
  echo "TarvexCov: analysing Door.fdc"
  summary_Door
  echo "TarvexCov: analysing Lamp.fdc"
  summary_Lamp
  for f in Pipe Random Zero; do
    echo "TarvexCov: analysing $f.fdc"
    echo "TarvexCov: Unable to open the file in/$f.fdc !"
  done
  echo "TarvexCov: 2 FDC Files updated"; } > expected
expect_status 2
expect_diagnostics "in/Pipe.fdc: not a regular file" "in/Random.fdc: not a regular file" \
                   "in/Zero.fdc: not a regular file"
expect_stdout
expect_input_unchanged Door.fdc Lamp.fdc
expect_regular out/Door.fdc out/Lamp.fdc
expect_new Door.fdc
expect_new Lamp.fdc
[ -p in/Pipe.fdc ] && [ -L in/Zero.fdc ] && [ -L in/Random.fdc ] || fail "an input entry changed"
[ "$(ls out)" = "$(printf 'Door.fdc\nLamp.fdc')" ] || fail "out/ holds $(ls out)"
expect_no_working_files in out

# Names as long as the file system allows (255 bytes), for a file of two sections, which is
# assembled in a working file, and for a file of one section, moved into place as it is.
begin_case names-at-the-length-limit
mkdir in out short short/in short/out
long=$(printf 'n%.0s' $(seq 1 251))
cat "$fixture/Door.fdc" "$fixture/Door.fdc" > "in/$long.fdc"
cp "$fixture/Lamp.fdc" "in/${long}.FDC"
cp "in/$long.fdc" short/in/Two.fdc
cp "in/$long.FDC" short/in/One.fdc
(cd short && "$tool" in out "$version" > /dev/null)
run_bounded in out "$version"
expect_status 2
cmp -s "short/out/Two.fdc" "out/$long.fdc" || fail "the two-section file was not converted"
cmp -s "short/out/One.fdc" "out/$long.FDC" || fail "the one-section file was not converted"
grep -q "Unable" stdout && fail "a file could not be placed: $(grep Unable stdout)"
expect_no_working_files in out

finish
