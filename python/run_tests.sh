#!/usr/bin/env bash
# Runs the Python package's tests against the library and tqsim of a build.
#   python/run_tests.sh BUILD_DIR [pytest options...]
# The interpreter is $PYTHON, else the first of python3 and /usr/bin/python3
# that has pytest (Debian's python3-pytest serves /usr/bin/python3). Without
# one the run fails: the tests are never skipped for want of pytest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run_tests.sh BUILD_DIR [pytest options...]}" && pwd)
shift

python=""
for candidate in ${PYTHON:+"$PYTHON"} python3 /usr/bin/python3; do
  if "$candidate" -c 'import sys, pytest; sys.exit(sys.version_info < (3, 9))' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "python tests: no Python 3.9+ with pytest (tried ${PYTHON:+$PYTHON, }python3," \
    "/usr/bin/python3); install Debian's python3-pytest" >&2
  exit 1
fi

export TQREADER_LIBRARY="$build/libtqreader.so"
if [ ! -f "$TQREADER_LIBRARY" ]; then
  echo "python tests: $TQREADER_LIBRARY is not built" >&2
  exit 1
fi
# A library built with AddressSanitizer needs its runtime loaded first; with
# Python's allocator off, ASan also watches the buffers the binding hands over.
asan=$(ldd "$TQREADER_LIBRARY" | awk '/libasan/ {print $3}')
if [ -n "$asan" ]; then
  export LD_PRELOAD="$asan" PYTHONMALLOC=malloc
  # The interpreter keeps its own objects to the end: leaks are not the library's.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
fi
echo "python tests: $("$python" --version) ($(command -v "$python")), library $TQREADER_LIBRARY"
cd "$here"
exec "$python" -m pytest -q -p no:cacheprovider "$@"
