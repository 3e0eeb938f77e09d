"""Values no caller means, through every public call, against tqsim: each is
refused at once, before anything reaches the library, and the whole probe
ends in seconds.

bad_value_probe.py makes the calls in a process of its own, so that a call
that does not return (a wait or a beep of years from a huge number) is ended
by its process id at the deadline and named, instead of holding up the run.
"""

import inspect
import json
import os
import subprocess
import sys
from pathlib import Path

import bad_value_probe
import pytest

import tqreader
from tqreader import Reader

# The whole probe, some 1,300 calls, ends well within this.
DEADLINE_S = 30
TESTS = Path(__file__).resolve().parent

# The values of BAD that are good for a parameter, by the header's ranges and
# the binding's documentation: they reach the reader, and may fail there.
# Every other value must be refused.
U32_ONLY = {"10**9"}  # serial numbers and amounts: 0 to 2**32 - 1
SIGNED_VALUE = {"10**9", "-1"}  # a value block's value: -2**31 to 2**32 - 1
ANY_CODE = {"10**9", "2**63", "-1", "-2**63"}  # any int names a status, or "unknown"
SWITCH = {"True"}
GOOD = {
    ("Reader.anticollision", "serial"): U32_ONLY,
    ("Reader.select", "serial"): U32_ONLY,
    ("Reader.check_write", "serial"): U32_ONLY,
    ("Reader.hl_authenticate", "serial"): U32_ONLY,
    ("Reader.hl_read", "serial"): U32_ONLY,
    ("Reader.hl_write", "serial"): U32_ONLY,
    ("Reader.hl_init_value", "serial"): U32_ONLY,
    ("Reader.hl_increment", "serial"): U32_ONLY,
    ("Reader.hl_decrement", "serial"): U32_ONLY,
    ("Reader.increment", "amount"): U32_ONLY,
    ("Reader.decrement", "amount"): U32_ONLY,
    ("Reader.hl_increment", "amount"): U32_ONLY,
    ("Reader.hl_decrement", "amount"): U32_ONLY,
    ("Reader.init_value", "value"): SIGNED_VALUE,
    ("Reader.hl_init_value", "value"): SIGNED_VALUE,
    ("Reader.request", "wake"): SWITCH,
    ("Reader.card", "wake"): SWITCH,
    ("Reader.wait_for_card", "wake"): SWITCH,
    ("Reader.eeprom_read", "absolute"): SWITCH,
    ("Reader.eeprom_write", "absolute"): SWITCH,
    ("Reader.light", "on"): SWITCH,
    ("des", "decrypt"): SWITCH,
    # Seconds: None waits without end (not called for a removal, the card stays).
    ("Reader.wait_for_card", "timeout"): {"1.5", "None"},
    ("Reader.wait_for_removal", "timeout"): {"1.5"},
    ("Reader.wait_for_card", "interval"): {"1.5"},
    ("Reader.wait_for_removal", "interval"): {"1.5"},
    # User address -1 is EEPROM address 399.
    ("Reader.eeprom_read", "address"): {"-1"},
    ("Reader.eeprom_write", "address"): {"-1"},
    ("Reader.eeprom_write", "data"): {"b'\\x01'"},
    ("Reader.display", "text"): {"'1'"},
    ("Reader.display_codes", "codes"): {"b'\\x01'"},
    ("Reader.apdu_raw", "data"): {"b'\\x01'"},  # raw bytes, 0 to 251 of them
    ("Reader.set_clock", "when"): {"None"},  # now
    ("Reader.open_device", "name"): {"'1'"},  # a relative path, which does not open
    ("Reader.open_device", "address"): {"None"},  # RS-232
    ("Reader", "name"): {"'1'", "None"},
    ("Reader", "address"): {"None"},
    ("Card", "serial"): U32_ONLY,
    ("status_name", "code"): ANY_CODE,
    ("status_meaning", "code"): ANY_CODE,
}


def run_probe(device):
    """The probe's rows, or a failure naming the call that was still running at the deadline."""
    package_root = str(Path(tqreader.__file__).resolve().parents[1])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([package_root, str(TESTS)]))
    command = [sys.executable, str(TESTS / "bad_value_probe.py"), device]
    try:
        run = subprocess.run(
            command, env=env, capture_output=True, text=True, timeout=DEADLINE_S
        )
    except subprocess.TimeoutExpired as expired:
        output = expired.stdout or ""
        if isinstance(output, bytes):
            output = output.decode("utf-8", "replace")
        rows = output.splitlines()
        pytest.fail(
            f"the probe did not end within {DEADLINE_S} s; {len(rows)} calls had ended,"
            f" the last: {rows[-1] if rows else 'none'}"
        )
    assert run.returncode == 0, run.stderr
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    assert lines[-1] == {"done": "tqreader"}, run.stdout[-2000:]
    return lines[:-1]


@pytest.fixture(scope="module")
def rows(sim):
    found = run_probe(sim.path)
    with Reader.open_device(sim.path) as reader:  # and tqsim still serves
        assert reader.card(wake=True).uid == bytes.fromhex("11223344")
    return found


def test_every_bad_value_is_refused_before_the_library(rows):
    wrong = [
        row
        for row in rows
        if row["value"] not in GOOD.get((row["call"], row["parameter"]), set())
        and (row["outcome"] not in ("TypeError", "ValueError") or row["reached"])
    ]
    assert wrong == [], "\n".join(json.dumps(row) for row in wrong)


def test_the_good_values_among_them_reach_the_reader(rows):
    # The table of good values is no wider than the binding: each one of them
    # is taken and goes on, where it may fail for the reader's own reasons.
    taken = {
        (row["call"], row["parameter"], row["value"])
        for row in rows
        if row["reached"] or row["outcome"] == "returned"
    }
    listed = {
        (call, parameter, value)
        for (call, parameter), values in GOOD.items()
        for value in values
        if (call, parameter, value) not in bad_value_probe.NOT_CALLED
    }
    assert taken == listed


def test_every_public_call_and_parameter_is_probed(rows):
    probed = {(row["call"], row["parameter"]) for row in rows}
    for name, member in inspect.getmembers(Reader):
        if name.startswith("_") or not callable(member):
            continue
        for parameter in inspect.signature(member).parameters.values():
            if parameter.name == "self" or parameter.kind in (
                parameter.VAR_POSITIONAL,
                parameter.VAR_KEYWORD,
            ):
                continue
            assert (f"Reader.{name}", parameter.name) in probed
    for name in ("Reader", "Card", "des", "status_name", "status_meaning"):
        assert any(call == name for call, _ in probed), name
    assert len(rows) >= 14 * len(probed) - len(bad_value_probe.NOT_CALLED)
