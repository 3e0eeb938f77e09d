# Cross-building for 64-bit Windows with the MinGW-w64 compilers of the Linux
# distribution (Debian: g++-mingw-w64-x86-64-posix), thread model posix:
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# Test programs are run with Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TQ_MINGW_TARGET x86_64-w64-mingw32)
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

find_program(TQ_WINE NAMES wine wine64)
if(TQ_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ_WINE})
endif()
