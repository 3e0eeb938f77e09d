#!/usr/bin/env bash
# CI for Windows: cross-builds tqreader.dll, tqtool.exe and the test programs
# with MinGW-w64 and runs them under Wine: the unit tests, the DLL's exports
# and imports, and the end-to-end tests against the Linux tqsim on COM7.
#   scripts/ci/windows.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
# LINUX_BUILD_DIR holds (or gets) the Linux build of tqsim; default build.
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_build=${1:-build}
windows_build=${2:-build-windows}
start=$(date +%s)

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
command -v wine >/dev/null && command -v wineserver >/dev/null || need+=(wine)
[ -f /usr/src/googletest/googletest/CMakeLists.txt ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

tqsim=$linux_build/sim/tqsim
if [ ! -x "$tqsim" ]; then
  cmake -S . -B "$linux_build" -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF >/dev/null
  cmake --build "$linux_build" --target tqsim -j "$(nproc)"
fi

# Optimised (-O1) without debug information: the test programs, most of
# the build, compile in less than half the time of -O2 -g.
cmake -S . -B "$windows_build" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DTQ_BUILD_BENCH=OFF \
  -DTQ_HOST_TQSIM="$(realpath "$tqsim")" >/dev/null
cmake --build "$windows_build" -j "$(nproc)"
built=$(date +%s)

ctest --test-dir "$windows_build" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 120
echo "Windows part: $((built - start)) s to build, $(($(date +%s) - built)) s of tests under Wine"
