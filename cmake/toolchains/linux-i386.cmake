# Building for 32-bit x86 Linux on a 64-bit x86 Linux host with the host's
# GCC and its multilib (Debian: g++-multilib), so that pointer-size and
# integer-width slips show on a 32-bit target:
#
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-i386.cmake
#
# The test programs run under qemu-i386 (Debian: qemu-user) when it is
# installed, also on hosts that do not run 32-bit programs themselves.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

find_program(TQ_QEMU_I386 qemu-i386)
if(TQ_QEMU_I386)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ_QEMU_I386})
endif()
