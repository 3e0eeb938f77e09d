import os
import shutil
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import pcsc_harness  # noqa: E402


def pytest_collection_modifyitems(config, items):
    missing = [what for what, ok in (
        ("pcscd", shutil.which("pcscd") or os.path.exists("/usr/sbin/pcscd")),
        ("the driver", os.path.exists(pcsc_harness.DRIVER)),
        ("tqsim", os.path.exists(pcsc_harness.TQSIM))) if not ok]
    try:
        import smartcard  # noqa: F401
    except ImportError:
        missing.append("pyscard (python3-pyscard)")
    if missing:
        skip = pytest.mark.skip(reason="missing: " + ", ".join(missing))
        for item in items:
            item.add_marker(skip)


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    path = tmp_path_factory.mktemp("pcsc")
    os.chmod(path, 0o755)
    return str(path)


@pytest.fixture(scope="session", autouse=True)
def run_folder():
    yield
    shutil.rmtree(pcsc_harness.RUN_DIR, ignore_errors=True)
