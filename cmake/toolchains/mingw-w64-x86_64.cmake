# Cross-building for 64-bit Windows with the MinGW-w64 compilers of the Linux
# distribution (Debian: g++-mingw-w64-x86-64-posix), thread model posix:
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# Test programs are run with Wine when it is installed.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

find_program(TQ_WINE NAMES wine wine64)
if(TQ_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ_WINE})
endif()
