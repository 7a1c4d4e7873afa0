#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (any error or warning fails) and builds it
# again from a fresh build folder elsewhere (the two must be the same bytes), installs it with
# dpkg, runs the installed TarvexCov in French on each bundled example, and removes the
# package again. Needs root; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
package=tarvexcov
prefix=/usr   # the package's prefix: KELDRADIR names it

bash scripts/install-deps.sh
# dpkg-shlibdeps and file compute the dependencies; man-db checks that man finds the page;
# lintian checks the package as Debian checks its own.
bash scripts/install-deps.sh dpkg-dev file man-db lintian
bash scripts/build.sh

# True while dpkg knows the package in any state but removed (unpacked, half-installed...).
package_present() {
  local state
  state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != not-installed ]
}
work=$(mktemp -d)
cleanup() {
  if package_present; then dpkg --purge "$package" >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

passed=0
failed=0
# One named check: ok when the problems it was given are none.
check() {
  local name=$1; shift
  if [ $# -eq 0 ]; then
    passed=$((passed + 1)); echo "ok   $name"
  else
    failed=$((failed + 1)); echo "FAIL $name"; printf '  %s\n' "$@"
  fi
}

# make_package BUILD_DIR: the package of that build folder, in BUILD_DIR/package.
make_package() {
  rm -rf "$1/package"
  cpack --config "$1/CPackConfig.cmake" -B "$1/package" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
  ls "$1"/package/${package}_*.deb
}
deb=$(make_package "$build")
installed_files=(bin/TarvexCov lib/locale/tarvexcov_fr.qm share/man/man1/TarvexCov.1.gz
                 share/doc/tarvexcov/copyright share/doc/tarvexcov/changelog.gz)

# Every error and warning fails, and so do the information tags of a binary built without
# Debian's hardening or stripping. lintian refuses nothing to root but says it is not advised.
lintian --display-info "$deb" > "$work/lintian" 2>&1 || true
tags=$(grep -v '^running with root privileges' "$work/lintian" || true)
printf '%s\n' "${tags:-(no tags)}" | sed 's/^/  lintian: /'
problems=()
while IFS= read -r line; do problems+=("$line"); done < <(
  grep -E '^[EW]: |hardening-no-|binary-has-unneeded-section' "$work/lintian" || true)
check "lintian finds no error, no warning and no unhardened or unstripped binary" "${problems[@]}"

# A second build of this commit, from a fresh build folder outside the source tree at another
# depth and without the test suite: the same package, byte for byte, as the one above (one
# build folder inside the tree and one outside cover what the two places could change).
# Without SOURCE_DATE_EPOCH every file time is the last commit's.
problems=()
debs=("$deb")
fresh=$work/fresh/deeper
BUILD_DIR=$fresh bash scripts/build.sh -DTARVEXCOV_TESTS=OFF > /dev/null
debs+=("$(make_package "$fresh")")
cmp -s "$deb" "${debs[-1]}" || problems+=("${debs[-1]} differs from $deb")
sha256sum "${debs[@]}" | sed 's/^/  sha256 /'
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch=$(git log -1 --format=%ct 2>/dev/null); then
  stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
  others=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | grep -cv " $stamp ") || true
  [ "$others" -eq 0 ] || problems+=("$others files of the package are not dated $stamp")
fi
check "a fresh build elsewhere gives the same package, dated by the last commit" "${problems[@]}"

# The dependencies are computed from the binary, so Qt Core and the C library are among them.
problems=()
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6core6; do
  [[ $depends == *"$lib"* ]] || problems+=("Depends lacks $lib: $depends")
done
check "package $(basename "$deb") depends on: $depends" "${problems[@]}"

if package_present; then
  echo "note: the installed $package is replaced by this build and removed at the end"
fi
dpkg -i "$deb" >/dev/null
dpkg -L "$package" > "$work/files"
problems=()
for file in "${installed_files[@]}"; do
  grep -qx "$prefix/$file" "$work/files" || problems+=("not installed: $prefix/$file")
done
[ "$(command -v TarvexCov)" = "$prefix/bin/TarvexCov" ] ||
  problems+=("TarvexCov on the PATH is $(command -v TarvexCov || echo none)")
[ "$(man -w TarvexCov 2>/dev/null)" = "$prefix/share/man/man1/TarvexCov.1.gz" ] ||
  problems+=("man does not find TarvexCov(1)")
check "package installs binary, catalogue, manual page, copyright and changelog under $prefix" "${problems[@]}"

# The French lines expected for the "analysing" and the total lines of an English stdout.
french() {
  sed -n -e 's/^TarvexCov: analysing \(.*\)$/TarvexCov : analyse de \1/p' \
         -e 's/^TarvexCov: \([0-9]*\) FDC Files updated$/TarvexCov : \1 fichiers FDC mis à jour/p'
}
for example in examples/*/; do
  example=${example%/}
  run=$work/$(basename "$example")
  version=$(head -n 1 "$example/version")
  mkdir -p "$run/out" && cp -r "$example/in" "$run/in"
  # Only the installed tool is on this PATH, and only the package's prefix tells the catalogue.
  status=0
  (cd "$run" && env -i PATH=/usr/bin:/bin KELDRADIR="$prefix" LANG=fr_FR.UTF-8 \
     TarvexCov in out "$version" > stdout 2> stderr) || status=$?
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
  check "installed TarvexCov in French on $example" "${problems[@]}"
done

dpkg --purge "$package" >/dev/null
problems=()
package_present && problems+=("$package is still installed")
for file in "${installed_files[@]}"; do
  [ -e "$prefix/$file" ] && problems+=("left after removal: $prefix/$file")
done
check "package removed" "${problems[@]}"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
