#!/usr/bin/env bash
# CI for .NET: builds the C# binding (dotnet/) with Mono's compiler and runs
# its tests with Mono against the Linux build of libtqreader.so and tqsim,
# then the sample against a tqsim of its own.
#   scripts/ci/dotnet.sh [LINUX_BUILD_DIR]
# LINUX_BUILD_DIR holds (or gets) libtqreader.so and tqsim; default build.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
start=$(date +%s)

. scripts/ci/need.sh
need mcs:mono-mcs mono:mono-runtime

if [ ! -e "$build/libtqreader.so" ] || [ ! -x "$build/sim/tqsim" ]; then
  cmake -S . -B "$build" -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target tqreader tqsim -j "$(nproc)"
fi
build=$(realpath "$build")
tqsim=$build/sim/tqsim

# The assembly is Tqreader.NET.dll: on Windows it stands beside tqreader.dll,
# whose name differs only in case.
out=$build/dotnet
mkdir -p "$out"
# Warnings are errors: a P/Invoke slip often shows only as one.
mcs -warnaserror+ -target:library -out:"$out/Tqreader.NET.dll" dotnet/src/*.cs
mcs -warnaserror+ -r:"$out/Tqreader.NET.dll" -out:"$out/tqreader-tests.exe" dotnet/tests/*.cs
mcs -warnaserror+ -r:"$out/Tqreader.NET.dll" -out:"$out/tqreader-sample.exe" dotnet/sample/*.cs

# Mono finds libtqreader.so for [DllImport("tqreader")] on the library path.
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
mono "$out/tqreader-tests.exe" "$tqsim" include/tqreader.h include/tqreader_ext.h

# The C# examples of the README and the guides: ctest's run of the examples
# skips them on a machine that had no Mono yet.
/usr/bin/python3 tests/docs/run_doc_examples.py --source . --build "$build" --lang csharp

# The sample, as a user runs it, on a tqsim reached through a fixed path.
work=$(mktemp -d)
"$tqsim" --link "$work/reader" >"$work/tqsim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -e "$work/reader" ] && break
  sleep 0.1
done
output=$(mono "$out/tqreader-sample.exe" "$work/reader")
echo "$output"
grep -qx 'card 44332211' <<<"$output"
grep -qx 'block 4: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00' <<<"$output"
echo ".NET part: $(($(date +%s) - start)) s"
