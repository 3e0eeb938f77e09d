#!/usr/bin/env bash
# The shared library exports exactly the functions of the C interface: no
# fewer, and nothing else (no C++ symbols, no helpers).
set -euo pipefail
library=$1
expected=$2
actual=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TtWwDdBbRr]$/ {print $3}' | sort)
if ! diff <(sort "$expected") <(echo "$actual"); then
  echo "exports of $library differ from $expected (< missing, > extra)"
  exit 1
fi
echo "$(wc -l < "$expected") exports, as expected"
