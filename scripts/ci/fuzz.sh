#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (only the targets and the
# library layers they need) and runs each for a bounded time, two at once,
# starting from the seed corpus in fuzz/corpus/. Any finding (a crash, a
# sanitizer report, a broken rule of the harness, a time-out) fails the run;
# its input is kept under the work folder and printed.
#   scripts/ci/fuzz.sh [SECONDS_PER_TARGET]     (default 25)
# Environment: FUZZ_BUILD_DIR (default build-fuzz), FUZZ_WORK_DIR (default a
# fresh temporary folder).
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-25}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
work=${FUZZ_WORK_DIR:-$(mktemp -d)}
targets=(read_block read_all t1_apdu get_status gettime eeprom_read pcsc_storage pcsc_device_name)

. scripts/ci/need.sh
need clang++:clang '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-dev'

echo "== fuzz: build =="
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_BUILD_FUZZ=ON -DTQ_BUILD_TESTS=OFF \
  -DTQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzz_targets -j "$(nproc)" >/dev/null

run_target() {
  local name=$1
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  # The checked-in seeds are read only; what the run adds goes to the work folder.
  "$dir/fuzz/fuzz_$name" "$work/$name/corpus" "fuzz/corpus/$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name/findings/" >"$work/$name/log" 2>&1
}

echo "== fuzz: ${#targets[@]} targets, ${seconds} s each, two at once =="
failed=()
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  names=()
  for name in "${targets[@]:i:2}"; do
    run_target "$name" &
    pids+=($!)
    names+=("$name")
  done
  for k in "${!pids[@]}"; do
    wait "${pids[$k]}" || failed+=("${names[$k]}")
  done
done

printf '%-12s %12s %8s %8s %8s\n' target executions cov ft corpus
for name in "${targets[@]}"; do
  log="$work/$name/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-12s %12s %8s %8s %8s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
done

if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "== fuzz: finding in $name =="
    grep -E -A30 'ERROR|fuzz finding|deadly signal|Test unit written' "$work/$name/log" | head -60
    ls -l "$work/$name/findings/"
  done
  exit 1
fi
echo "fuzz: no findings"
