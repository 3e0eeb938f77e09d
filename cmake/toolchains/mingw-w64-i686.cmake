# Cross-building for 32-bit Windows with the MinGW-w64 compilers of the Linux
# distribution (Debian: g++-mingw-w64-i686-posix), thread model posix:
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
#
# No emulator runs the test programs: 32-bit Wine (Debian's wine32) needs a
# host that executes 32-bit x86 code, and beside wine64 it takes the `wine`
# command away. The 32-bit DLL is checked without running it (tests/wine).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
