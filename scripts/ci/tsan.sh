#!/usr/bin/env bash
# Readers driven from threads of their own, opened and closed while others
# call, built with ThreadSanitizer: any data race in the library (or the
# simulated readers behind it) fails the run.
#   scripts/ci/tsan.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-tsan}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_SANITIZE_THREAD=ON \
  -DTQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target threads_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$dir/tests/threads/threads_tests"
# The PC/SC driver's readers on threads of their own (two readers, and a dead
# reader's reopening beside a healthy one), when it is built.
if grep -q '^TQ_BUILD_PCSC:BOOL=ON' "$dir/CMakeCache.txt"; then
  cmake --build "$dir" -j "$(nproc)" --target pcsc_entry_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$dir/tests/pcsc/pcsc_entry_tests" \
    --gtest_filter='*TwoReaders*:*DeadReader*'
fi
