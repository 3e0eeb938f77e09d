#!/usr/bin/env bash
# The shared library exports exactly the functions of the C interface: no
# fewer, and nothing else (no C++ symbols, no helpers).
#   check_exports.sh LIBRARY LIST...   (the 85 exports, the extensions)
set -euo pipefail
library=$1
shift
actual=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TtWwDdBbRr]$/ {print $3}' | sort)
if ! diff <(cat "$@" | sort) <(echo "$actual"); then
  echo "exports of $library differ from $* (< missing, > extra)"
  exit 1
fi
echo "$(cat "$@" | wc -l) exports, as expected"
