# Cross-building for 32-bit Windows with the MinGW-w64 compilers of the Linux
# distribution (Debian: g++-mingw-w64-i686-posix), thread model posix:
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
#
# No emulator runs the test programs: 32-bit Wine (Debian's wine32) needs a
# host that executes 32-bit x86 code, and beside wine64 it takes the `wine`
# command away. The 32-bit DLL is checked without running it (tests/wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TQ_MINGW_TARGET i686-w64-mingw32)
# The -posix compilers: std::thread and friends on winpthreads, as the
# project's C++20 library parts expect.
set(CMAKE_C_COMPILER ${TQ_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQ_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${TQ_MINGW_TARGET}-windres)
set(CMAKE_OBJDUMP ${TQ_MINGW_TARGET}-objdump CACHE FILEPATH "objdump of the target")

set(CMAKE_FIND_ROOT_PATH /usr/${TQ_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
