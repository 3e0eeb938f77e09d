#!/usr/bin/env bash
# The line-noise soak: 2,000 block writes and 2,000 block reads, then 2,000
# value operations, through the simulated reader at 1 % byte corruption,
# shared among worker processes. Fails on any silent corruption, any value
# operation applied twice or reported done but not applied, or any call over
# the link's bound. About a minute, mostly asleep.
#   scripts/ci/soak.sh [BUILD_DIR]     (default build; configured if missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_BUILD_TESTS=ON -DTQ_BUILD_BENCH=OFF >/dev/null
fi
echo "== line-noise soak =="
cmake --build "$dir" --target line_noise_soak -j "$(nproc)" >/dev/null
"$dir/tests/soak/line_noise_soak" --calls 4000 --value-calls 2000 --workers 8 --noise 0.01
