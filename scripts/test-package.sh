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

source tests/install/package-checks.sh

# make_package BUILD_DIR: the package of that build folder, in BUILD_DIR/package.
make_package() {
  rm -rf "$1/package"
  cpack --config "$1/CPackConfig.cmake" -B "$1/package" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
  ls "$1"/package/${package}_*.deb
}
deb=$(make_package "$build")
installed_files=(bin/TarvexCov lib/locale/tarvexcov_fr.qm share/man/man1/TarvexCov.1.gz
                 share/doc/tarvexcov/copyright share/doc/tarvexcov/changelog.gz
                 share/bash-completion/completions/TarvexCov
                 share/zsh/vendor-completions/_TarvexCov
                 share/fish/vendor_completions.d/TarvexCov.fish)

lintian_problems "$deb" "$work/lintian"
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

depends_problems "$deb"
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
# The installed bash completion is the one the suite tests, and bash takes it.
bash -c "source $prefix/share/bash-completion/completions/TarvexCov && complete -p TarvexCov" \
  > /dev/null 2>&1 || problems+=("bash cannot load the installed completion")
check "package installs binary, catalogue, manual page, copyright, changelog and completions under $prefix" "${problems[@]}"

# Only the installed tool is on the PATH the examples run with.
for example in examples/*/; do
  example=${example%/}
  french_example_problems "$example" "$work/$(basename "$example")" "$prefix" TarvexCov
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
