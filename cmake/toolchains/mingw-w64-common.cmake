# What the MinGW-w64 toolchain files share: the compilers of the Linux
# distribution for the target that the including file names in
# CMAKE_SYSTEM_PROCESSOR (x86_64 or i686), and a search for libraries and
# headers that stays in that target's tree. Not a toolchain file itself.
if(NOT CMAKE_SYSTEM_PROCESSOR)
  message(FATAL_ERROR "Use mingw-w64-x86_64.cmake or mingw-w64-i686.cmake as the toolchain file")
endif()
set(CMAKE_SYSTEM_NAME Windows)

set(TQ_MINGW_TARGET ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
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
