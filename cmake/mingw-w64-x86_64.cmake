# Cross build for 64-bit Windows from Linux with the MinGW-w64 compilers (Debian's
# g++-mingw-w64-x86-64): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVEXCOV_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model: the placing thread needs std::thread, which the win32 model of
# these compilers lacks.
set(CMAKE_C_COMPILER ${TARVEXCOV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVEXCOV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVEXCOV_MINGW_PREFIX}-windres)

# Libraries and headers come from the Windows sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVEXCOV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libstdc++, libgcc, winpthread) is linked in, so TarvexCov.exe
# runs on its own, without MinGW's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
