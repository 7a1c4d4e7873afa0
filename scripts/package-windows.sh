#!/usr/bin/env bash
# The Windows ZIP: cross-builds TarvexCov with MinGW-w64 (without Qt, without the test suite)
# into ${WIN_BUILD_DIR:-build-mingw} and makes, with CPack's ZIP generator,
# <build>/package/TarvexCov-<version>-win64.zip. It unpacks to one folder holding
# TarvexCov.exe (self-contained: the compiler's runtime is linked in), LICENSE.txt,
# README.txt, the manual as TarvexCov.txt and the catalogues in lib\locale, made by the build
# host's lrelease. Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64 groff-base qt6-l10n-tools
build=${WIN_BUILD_DIR:-build-mingw}
# A folder configured with other compilers (an older toolchain file, or none) is configured
# anew; one made with these compilers is kept, so a second run builds only what changed. The
# compiler is not in the cache (the toolchain file sets it): CMake notes the one it found.
compilerNote=$(ls "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | head -n 1 || true)
compiler='^set(CMAKE_CXX_COMPILER "[^"]*x86_64-w64-mingw32-g++-posix")'
if [ -f "$build/CMakeCache.txt" ] &&
   { [ -z "$compilerNote" ] || ! grep -q "$compiler" "$compilerNote"; }; then
  rm -rf "$build"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DTARVEXCOV_WITH_QT=OFF -DTARVEXCOV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -rf "$build/package"
log=$(mktemp)
cpack --config "$build/CPackConfig.cmake" -B "$build/package" > "$log" 2>&1 ||
  { cat "$log"; rm -f "$log"; exit 1; }
rm -f "$log"
echo "windows package: $(realpath "$(ls "$build"/package/TarvexCov-*-win64.zip)")"
