#!/usr/bin/env bash
# CI for Windows: cross-builds tqreader.dll, tqtool.exe and the test programs
# with MinGW-w64 for x64 and runs them under Wine: the unit tests, the DLL's
# exports and imports, and the end-to-end tests against the Linux tqsim on
# COM7. Then the 32-bit DLL and tqtool.exe, checked without running them
# (no 32-bit Wine here): exports by plain name, each removing its own
# arguments (__stdcall), and a C program linking every function through the
# import library. Last the zip package of each architecture.
#   scripts/ci/windows.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR] [WINDOWS32_BUILD_DIR]
# LINUX_BUILD_DIR holds (or gets) the Linux build of tqsim; default build.
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_build=${1:-build}
windows_build=${2:-build-windows}
windows32_build=${3:-build-windows32}
start=$(date +%s)

. scripts/ci/need.sh
checks=(x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
        i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix
        /usr/lib/wine/wine64:wine64 wine:wine wineserver:wine
        /usr/src/googletest/googletest/CMakeLists.txt:googletest)
# tqreader.lib made by llvm-dlltool, and tried as Visual Studio uses it:
# MSVC ABI objects, lld-link.
checks+=(llvm-dlltool:llvm clang:clang lld-link:lld)
need "${checks[@]}"

tqsim=$linux_build/sim/tqsim
if [ ! -x "$tqsim" ]; then
  cmake -S . -B "$linux_build" -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF >/dev/null
  cmake --build "$linux_build" --target tqsim -j "$(nproc)"
fi

# Optimised (-O1) without debug information: the test programs, most of
# the build, compile in less than half the time of -O2 -g.
release=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG"
         -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DTQ_BUILD_BENCH=OFF)
cmake -S . -B "$windows_build" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake "${release[@]}" \
  -DTQ_HOST_TQSIM="$(realpath "$tqsim")" >/dev/null
cmake --build "$windows_build" -j "$(nproc)"
built=$(date +%s)

ctest --test-dir "$windows_build" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 120
tested=$(date +%s)

# 32-bit: the library, tqtool and the C program of tests/abi; its tests are
# the checks that read the DLL.
cmake -S . -B "$windows32_build" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake "${release[@]}" >/dev/null
cmake --build "$windows32_build" -j "$(nproc)"
ctest --test-dir "$windows32_build" --output-on-failure --no-tests=error
built32=$(date +%s)

# The zip packages, and what they hold.
for dir in "$windows_build" "$windows32_build"; do
  (cd "$dir" && cpack -G ZIP >/dev/null)
  python3 - "$dir"/tqreader-*-win*.zip <<'PY'
import sys, zipfile
for path in sys.argv[1:]:
    with zipfile.ZipFile(path) as z:
        entries = [i for i in z.infolist() if not i.is_dir()]
        required = ["bin/tqreader.dll", "bin/tqtool.exe", "lib/libtqreader.dll.a",
                    "lib/tqreader.lib", "lib/tqreader.def", "include/tqreader.h",
                    "include/tqreader_ext.h", "README.md", "docs/c-library.md", "LICENSE"]
        names = {i.filename.split("/", 1)[1] for i in entries}
        missing = [r for r in required if r not in names]
        print(f"{path}:")
        for i in entries:
            print(f"  {i.file_size:9d}  {i.filename}")
        if missing:
            sys.exit(f"{path} lacks {', '.join(missing)}")
PY
done
echo "Windows part: $((built - start)) s to build, $((tested - built)) s of tests under Wine," \
     "$((built32 - tested)) s for the 32-bit DLL, $(($(date +%s) - built32)) s for the zips"
