"""`import tqreader` leaves out what only some calls need.

A fresh interpreter imports the package; the modules that only a rare path
uses (ctypes.util for the system loader's search, datetime for the clock)
or none at all (dataclasses, pathlib, inspect, subprocess) must not be among
those it loaded. What the import costs in time is measured in
bench/python_import.py, not here.
"""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import tqreader

PACKAGE_ROOT = str(Path(tqreader.__file__).resolve().parents[1])

CHECK = """
import sys
import tqreader
print(" ".join(sorted(sys.modules)))
{after}
print(" ".join(sorted(sys.modules)))
"""


def loaded(after=""):
    env = dict(os.environ, PYTHONPATH=PACKAGE_ROOT)
    run = subprocess.run(
        [sys.executable, "-c", CHECK.format(after=after)],
        env=env,
        capture_output=True,
        text=True,
        check=True,
    )
    first, then = run.stdout.splitlines()
    return set(first.split()), set(then.split())


@pytest.mark.parametrize(
    "module", ["ctypes.util", "dataclasses", "datetime", "inspect", "pathlib", "subprocess"]
)
def test_the_import_leaves_out(module):
    at_import, _ = loaded()
    assert "tqreader.reader" in at_import
    assert module not in at_import


def test_a_clock_call_brings_datetime_when_it_is_made():
    # The lazy import is made where it is needed, and works there.
    _, then = loaded(
        "from tqreader._clock import clock_datetime\n"
        "print(clock_datetime(bytes.fromhex('24031514300005')), file=sys.stderr)"
    )
    assert "datetime" in then
