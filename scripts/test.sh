#!/usr/bin/env bash
# Builds the project into the given folder and runs every test.
#   scripts/test.sh [BUILD_DIR] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
# Tests are switched on explicitly: the README's quick start may have
# configured the same folder without them.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_BUILD_TESTS=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 120
# The Python package's tests, on this build's library and tqsim.
python/run_tests.sh "$dir"
