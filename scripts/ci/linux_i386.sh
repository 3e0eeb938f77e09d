#!/usr/bin/env bash
# CI for 32-bit targets: builds the library and its unit tests for 32-bit x86
# Linux (gcc -m32) and runs them under qemu-i386, so that a pointer-size or
# integer-width slip shows before a 32-bit Windows program meets it. Only
# the unit tests on the scripted reader: nothing that needs a
# pseudo-terminal, tqsim or another process.
#   scripts/ci/linux_i386.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-i386}
start=$(date +%s)

. scripts/ci/need.sh
need "/usr/lib/gcc/x86_64-linux-gnu/$(gcc -dumpversion)/32:g++-multilib" qemu-i386:qemu-user \
  /usr/src/googletest/googletest/CMakeLists.txt:googletest

# Optimised (-O1) without debug information, as the Windows builds.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-i386.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DTQ_BUILD_BENCH=OFF >/dev/null
tests=(abi_signatures link_tests net_tests codec_tests card_tests device_tests cpucard_tests
       command_codes_tests)
cmake --build "$build" --target tqreader "${tests[@]}" -j "$(nproc)"
built=$(date +%s)

# Each program is 32-bit: the check fails loudly if -m32 did not take.
file -L "$build/libtqreader.so" | grep -q 'ELF 32-bit'
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 300
echo "32-bit Linux part: $((built - start)) s to build, $(($(date +%s) - built)) s of tests under qemu-i386"
