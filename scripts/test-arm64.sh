#!/usr/bin/env bash
# The arm64 build under qemu-aarch64: builds the arm64 package and its test suite in one cross
# build (scripts/package-arm64.sh), checks the package with lintian (any error or warning
# fails), and runs under qemu-aarch64 the unit tests (each kernel test in the NEON lane and
# the plain one) and every golden scenario and example in the NEON lane, with
# TARVEXCOV_VECTORS=scalar, with the tiny buffers, through the plain lane with one job and with
# eight jobs; then the packaged tool, unpacked, in
# French from the package's own catalogue on each bundled example. Installs what is missing;
# safe to run again. ${ARM64_BUILD_DIR:-build-arm64} as the package script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh lintian
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/package-arm64.sh | tee "$work/package.log"
deb=$(sed -n 's/^arm64 package: //p' "$work/package.log")
build=$(dirname "$(dirname "$deb")")

source tests/install/package-checks.sh
lintian_problems "$deb" "$work/lintian"
verdict "lintian finds no error, no warning and no unhardened or unstripped binary" "${problems[@]}"
depends_problems "$deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || problems+=("the package is not for arm64")
verdict "package $(basename "$deb") depends on: $depends" "${problems[@]}"

# The unit tests start with a capital; golden.* is the NEON lane, the best one on arm64, and
# every other way of running the scenarios is run too (parts of a byte on the workers among
# them, where the weaker memory order of arm64 would show), but golden-sse2: on arm64 that width
# leaves the NEON lane, golden.* again. The fault and side-by-side scenarios, which hold the
# process with strace, limits and signals, run on the host's build.
golden_ways='golden|golden-plain|golden-scalar|golden-tiny|golden-jobs8|golden-parts'
if bash scripts/run-ctest.sh --test-dir "$build" -j "${JOBS:-$(nproc)}" \
     -R "^([A-Z]|vector-width\\.|($golden_ways)\\.)" > "$work/ctest" 2>&1
then
  verdict "under qemu-aarch64: $(grep -E 'tests passed' "$work/ctest")"
else
  verdict "under qemu-aarch64: unit tests and golden scenarios" "$(grep -vE '^ +(Start|[0-9]+/)' \
    "$work/ctest" | tail -n 40)"
fi
grep '^skip ' "$work/ctest" || true

# The package as dpkg would install it, and its own catalogue through KELDRADIR.
dpkg-deb -x "$deb" "$work/installed"
for example in examples/*/; do
  example=${example%/}
  french_example_problems "$example" "$work/$(basename "$example")" "$work/installed/usr" \
    qemu-aarch64 -L "$build/sysroot/root" "$work/installed/usr/bin/TarvexCov"
  verdict "packaged arm64 TarvexCov in French on $example" "${problems[@]}"
done

echo "arm64: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
