#!/usr/bin/env bash
# The arm64 Debian package: cross-builds the Release TarvexCov for arm64 with Debian's cross
# compiler and Qt Core into ${ARM64_BUILD_DIR:-build-arm64} and makes, with CPack as the
# amd64 package is made, <build>/package/tarvexcov_<version>_arm64.deb: the tool, the French
# catalogue (the build host's lrelease makes it), the manual page, copyright and changelog,
# with the same hardening. The same build holds the test suite, for qemu-aarch64
# (scripts/test-arm64.sh); ARM64_TESTS=OFF leaves it out. Installs what is missing; a second
# run builds only what changed. The last line is "arm64 package: <path>".
#
# Qt Core and GoogleTest for arm64 come from Debian's arm64 packages unpacked into
# <build>/sysroot, not installed through multiarch: an arm64 library package must have the
# very version of its amd64 twin, so installing it would upgrade amd64 packages of this
# machine that other builds rely on. The packages are fetched by apt-get with a state of its
# own under <build>/apt (the machine's sources, its own lists, nothing installed), which
# leaves the machine's package state alone.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
bash scripts/install-deps.sh cmake ninja-build g++-aarch64-linux-gnu qemu-user qt6-base-dev \
  qt6-tools-dev qt6-l10n-tools groff-base dpkg-dev file
mkdir -p "${ARM64_BUILD_DIR:-build-arm64}"
build=$(realpath "${ARM64_BUILD_DIR:-build-arm64}")
sysroot=$build/sysroot

# The arm64 packages: Qt Core with every library it loads, the C and C++ runtime (what the
# package's dependencies are computed from and the tests run on), and for the build Qt's
# headers, CMake files and mkspecs (qmake6) and GoogleTest.
runtime=(libc6 libgcc-s1 libstdc++6 libqt6core6)
packages=("${runtime[@]}" libgomp1 libb2-1 libdouble-conversion3 libffi8 libblkid1 libmount1
          libselinux1 libpcre2-8-0 libpcre2-16-0 libglib2.0-0 libicu72 libzstd1 zlib1g
          qt6-base-dev qmake6 libgtest-dev)
if [ "$(cat "$sysroot/packages" 2>/dev/null)" != "${packages[*]}" ]; then
  echo "arm64: fetching ${#packages[@]} Debian arm64 packages into $sysroot"
  rm -rf "$sysroot" "$build/apt"
  apt_state=$build/apt
  mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/debs"
  : > "$apt_state/status"
  apt=(apt-get -qq -o APT::Architecture=arm64 -o APT::Architectures::=arm64
       -o Dir::State::Lists="$apt_state/lists" -o Dir::State::status="$apt_state/status"
       -o Dir::Cache="$apt_state/cache" -o APT::Sandbox::User=root -o Acquire::Languages=none)
  "${apt[@]}" update
  (cd "$apt_state/debs" && "${apt[@]}" download "${packages[@]}")
  mkdir -p "$sysroot/root" "$sysroot/deps"
  for deb in "$apt_state"/debs/*.deb; do
    dpkg-deb -x "$deb" "$sysroot/root"
  done
  # The runtime packages again, each in a folder of its own with its control files, where
  # dpkg-shlibdeps reads which package and version each library needs.
  for name in "${runtime[@]}"; do
    dpkg-deb -R "$apt_state"/debs/"${name}"_*.deb "$sysroot/deps/$name"
  done
  rm -rf "$apt_state"
  echo "${packages[*]}" > "$sysroot/packages"
fi

# A folder configured with other compilers (for the build machine, or with another toolchain
# file) is configured anew; one made for arm64 is kept, so a second run builds only what
# changed.
compilerNote=$(ls "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | head -n 1 || true)
if [ -f "$build/CMakeCache.txt" ] &&
   { [ -z "$compilerNote" ] || ! grep -q '^set(CMAKE_CXX_COMPILER ".*aarch64-linux-gnu-g++")' \
       "$compilerNote"; }; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
shlibs_dirs=$(ls -d "$sysroot"/deps/*/{lib,usr/lib}/aarch64-linux-gnu 2>/dev/null | paste -sd';')
cmake -S . -B "$build" -G Ninja --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DTARVEXCOV_ARM64_SYSROOT="$sysroot/root" \
  -DTARVEXCOV_ARM64_SHLIBS_DIRS="$shlibs_dirs" \
  -DCMAKE_BUILD_TYPE=Release -DTARVEXCOV_TESTS="${ARM64_TESTS:-ON}" > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" > "$build/cpack.log" 2>&1 ||
  { cat "$build/cpack.log"; exit 1; }
echo "arm64 package: $(ls "$build"/package/tarvexcov_*_arm64.deb)"
