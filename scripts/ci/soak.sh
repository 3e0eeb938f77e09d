#!/usr/bin/env bash
# The line-noise soak: 2,000 block writes and 2,000 block reads, then 2,000
# value operations, through simulated readers at 1 % byte corruption, shared
# among 8 readers: 4 worker processes that each drive two readers at once, one
# thread per reader, each reader with its own noisy line and its own card (one
# opened with tq_init, the other with tqx_open).
# Fails on any silent corruption, any value operation applied twice or
# reported done but not applied, or any call over the link's bound, on any
# reader; the report counts each reader apart. About a minute, mostly asleep.
#   scripts/ci/soak.sh [BUILD_DIR]     (default build; configured if missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_BUILD_TESTS=ON -DTQ_BUILD_BENCH=OFF >/dev/null
fi
echo "== line-noise soak =="
cmake --build "$dir" --target line_noise_soak -j "$(nproc)" >/dev/null
"$dir/tests/soak/line_noise_soak" --calls 4000 --value-calls 2000 --workers 4 --readers-per-worker 2 --noise 0.01
