# Sourced by the package tests (scripts/test-package.sh, scripts/test-arm64.sh): named checks
# judged by `verdict` and counted in `passed` and `failed`, lintian's verdict on a package, and
# an installed TarvexCov in French on a bundled example.

source "$(dirname "${BASH_SOURCE[0]}")/../support/verdict.sh"

# lintian_problems DEB LOG: runs lintian on the package DEB into LOG, shows its tags and sets
# `problems` to those that fail: every error and warning, and the information tags of a
# binary built without Debian's hardening or stripping. lintian refuses nothing to root but
# says it is not advised.
# lintian leaves a folder of its own in TMPDIR after every run: it gets one to itself here,
# removed afterwards, so that a package check leaves nothing in /tmp.
lintian_problems() {
  local line tags scratch
  scratch=$(mktemp -d)
  TMPDIR=$scratch lintian --display-info "$1" > "$2" 2>&1 || true
  rm -rf "$scratch"
  tags=$(grep -v '^running with root privileges' "$2" || true)
  printf '%s\n' "${tags:-(no tags)}" | sed 's/^/  lintian: /'
  problems=()
  while IFS= read -r line; do problems+=("$line"); done < <(
    grep -E '^[EW]: |hardening-no-|binary-has-unneeded-section' "$2" || true)
}

# depends_problems DEB: sets `depends` to the package's dependencies and `problems` to the
# libraries they lack: they are computed from the binary, so Qt Core and the C library are
# among them.
depends_problems() {
  local lib
  depends=$(dpkg-deb -f "$1" Depends)
  problems=()
  for lib in libc6 libqt6core6; do
    [[ $depends == *"$lib"* ]] || problems+=("Depends lacks $lib: $depends")
  done
}

# french_example_problems EXAMPLE RUN PREFIX TOOL_COMMAND... runs an installed TarvexCov
# (TOOL_COMMAND, e.g. `TarvexCov` or `qemu-aarch64 ... TarvexCov`) on the bundled EXAMPLE in
# the new folder RUN, with KELDRADIR=PREFIX and a French locale and nothing else in its
# environment, and sets `problems` to what differs from the example's expected run: the exit
# status, the French "analysing" and total lines, anything on standard error, the output
# folder.

# The French lines expected for the "analysing" and the total lines of an English stdout.
french() {
  sed -n -e 's/^TarvexCov: analysing \(.*\)$/TarvexCov : analyse de \1/p' \
         -e 's/^TarvexCov: \([0-9]*\) FDC Files updated$/TarvexCov : \1 fichiers FDC mis à jour/p'
}

french_example_problems() {
  local example=$1 run=$2 prefix=$3 args status=0
  shift 3
  mapfile -t args < "$example/args"
  mkdir -p "$run/out" && cp -r "$example/in" "$run/in"
  # Only /usr/bin and /bin are on this PATH, and only the prefix tells the catalogue.
  (cd "$run" && env -i PATH=/usr/bin:/bin KELDRADIR="$prefix" LANG=fr_FR.UTF-8 \
     "$@" "${args[@]}" > stdout 2> stderr) || status=$?
  problems=()
  [ "$status" = "$(cat "$example/expected/status")" ] ||
    problems+=("exit status $status, expected $(cat "$example/expected/status")")
  french < "$example/expected/stdout" > "$run/french-expected"
  grep -E '^TarvexCov : (analyse de |[0-9]+ fichiers FDC mis à jour$)' "$run/stdout" \
    > "$run/french" || true
  cmp -s "$run/french-expected" "$run/french" ||
    problems+=("French lines differ:" "$(diff "$run/french-expected" "$run/french" || true)")
  [ -s "$run/stderr" ] && problems+=("standard error: $(head -n 3 "$run/stderr")")
  diff -r "$example/expected/out" "$run/out" > /dev/null || problems+=("output folder differs")
}
