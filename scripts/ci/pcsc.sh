#!/usr/bin/env bash
# The PC/SC driver end to end: a private pcscd (own mount namespace, started
# and stopped by pid) loads the built driver, tqsim stands behind it, pyscard,
# pcsc_scan, opensc-tool and scriptor talk to it. The unit tests and the entry
# point tests run with ctest in scripts/test.sh.
#   scripts/ci/pcsc.sh [BUILD_DIR]      (default build, built already)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=$(realpath "${1:-build}")

. scripts/ci/need.sh
need 'pcscd|/usr/sbin/pcscd:pcscd' /usr/include/PCSC/ifdhandler.h:libpcsclite-dev \
  'import smartcard:python3-pyscard' pcsc_scan:pcsc-tools opensc-tool:opensc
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
