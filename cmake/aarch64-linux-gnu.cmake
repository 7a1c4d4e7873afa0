# Cross build for arm64 Linux with Debian's cross compilers (g++-aarch64-linux-gnu):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DTARVEXCOV_ARM64_SYSROOT=DIR
# DIR holds Debian's arm64 packages of Qt Core, GoogleTest and the libraries they need,
# unpacked (scripts/package-arm64.sh makes it). The C and C++ libraries to build against are
# the cross compiler's own; the tools that run during the build (lrelease, Qt's host tools)
# are the build machine's, as QT_HOST_PATH says. Programs built here run under qemu-aarch64
# with DIR as their root for libraries, which is how CTest runs the unit tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TARVEXCOV_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TARVEXCOV_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TARVEXCOV_CROSS_PREFIX}-g++)

# The toolchain file is read again for every check CMake compiles: the folder goes with it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVEXCOV_ARM64_SYSROOT)
if(NOT TARVEXCOV_ARM64_SYSROOT)
  message(FATAL_ERROR "TARVEXCOV_ARM64_SYSROOT must name the unpacked arm64 packages")
endif()
set(TARVEXCOV_ARM64_LIBS
    ${TARVEXCOV_ARM64_SYSROOT}/usr/lib/${TARVEXCOV_CROSS_PREFIX}
    ${TARVEXCOV_ARM64_SYSROOT}/lib/${TARVEXCOV_CROSS_PREFIX})

# Libraries, headers and CMake packages from the unpacked packages and the cross compiler's
# folder only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH ${TARVEXCOV_ARM64_SYSROOT} /usr/${TARVEXCOV_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(Qt6HostInfo_DIR ${QT_HOST_PATH_CMAKE_DIR}/Qt6HostInfo)

# Qt Core's own dependencies (ICU, GLib...) are found at link time where they were unpacked.
string(JOIN ":" TARVEXCOV_ARM64_RPATH_LINK ${TARVEXCOV_ARM64_LIBS})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${TARVEXCOV_ARM64_RPATH_LINK}")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TARVEXCOV_ARM64_SYSROOT})
# There they stand in the standard library folders, so no program needs an rpath; one to the
# build folder would leave that folder's name in the packaged binary.
set(CMAKE_SKIP_BUILD_RPATH ON)
