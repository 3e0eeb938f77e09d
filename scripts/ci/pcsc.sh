#!/usr/bin/env bash
# The PC/SC driver end to end: a private pcscd (own mount namespace, started
# and stopped by pid) loads the built driver, tqsim stands behind it, pyscard,
# pcsc_scan, opensc-tool and scriptor talk to it. The unit tests and the entry
# point tests run with ctest in scripts/test.sh.
#   scripts/ci/pcsc.sh [BUILD_DIR]      (default build, built already)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=$(realpath "${1:-build}")

need=()
command -v pcscd >/dev/null || [ -x /usr/sbin/pcscd ] || need+=(pcscd)
[ -f /usr/include/PCSC/ifdhandler.h ] || need+=(libpcsclite-dev)
/usr/bin/python3 -c 'import smartcard' 2>/dev/null || need+=(python3-pyscard)
command -v pcsc_scan >/dev/null || need+=(pcsc-tools)
command -v opensc-tool >/dev/null || need+=(opensc)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi
export PATH=$PATH:/usr/sbin

if [ ! -f "$dir/pcsc/libifd_tqreader.so" ]; then
  cmake -S . -B "$dir" -DTQ_BUILD_PCSC=ON >/dev/null
  cmake --build "$dir" --target ifd_tqreader tqsim -j "$(nproc)"
fi
# Debian's python3 sees python3-pyscard.
TQ_BUILD=$dir /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/pcsc/e2e
# The demonstration of docs/pcsc.md: tqsim, a private pcscd and the pyscard example.
TQ_BUILD=$dir /usr/bin/python3 pcsc/examples/run_demo.py
# The guides' PC/SC examples, each beside a private pcscd (the other examples
# run in ctest: docs_examples).
/usr/bin/python3 tests/docs/run_doc_examples.py --source . --build "$dir" --pcsc
