#!/usr/bin/env bash
# The Python package installs with pip into a fresh virtual environment and
# imports there against a build's library.
#   scripts/ci/python_install.sh [BUILD_DIR]
# No package index is reachable, so pip cannot fetch a build backend: the
# environment sees Debian's setuptools and wheel (--system-site-packages) and
# pip uses them (--no-build-isolation, --no-index).
set -euo pipefail
cd "$(dirname "$0")/../.."
library="$(cd "${1:-build}" && pwd)/libtqreader.so"
[ -f "$library" ] || { echo "python install: $library is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of what a source package holds, so no build folder of an earlier
# install in ./python can slip stale files in.
mkdir "$work/src"
cp -r python/pyproject.toml python/README.md python/LICENSE python/tqreader "$work/src/"
find "$work/src" -name __pycache__ -prune -exec rm -rf {} +
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-build-isolation "$work/src"
# From another folder, so that the installed copy is the one imported.
cd "$work"
TQREADER_LIBRARY="$library" "$work/venv/bin/python" - <<'PY'
import importlib.metadata as metadata
import pathlib

import tqreader

package = pathlib.Path(tqreader.__file__).parent
assert "site-packages" in str(package), package
assert (package / "py.typed").is_file(), "py.typed is not installed"
info = metadata.metadata("tqreader")
assert info["License"] == "MIT", info["License"]
print(f"python install: tqreader {info['Version']} from {package}, licence {info['License']},"
      f" des check {tqreader.des(bytes(8), bytes(8)).hex().upper()}")
PY
