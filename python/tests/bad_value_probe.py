"""Every public call of the package with values no caller means, one at a time.

Run as a program by test_bad_values.py, in a process of its own so that a
call that never returns can be ended by its process id:

    python bad_value_probe.py DEVICE

It opens the reader on DEVICE (a tqsim with a card in the field) and calls
every public method of Reader, and the package's other functions and
classes, once with each value of BAD in place of each argument in turn, the
other arguments being good ones. Each call prints one JSON line: the call,
the parameter, the value's label, what came of it ("TypeError", "ValueError"
for a ValueError of any kind, "returned", or another exception's name),
whether anything reached the library, and the seconds it took.
"""

import inspect
import json
import sys
import time

from test_arguments import VALID

import tqreader
from tqreader import Card, Reader, _library, des, status_meaning, status_name

SERIAL = 0x44332211
TRANSPORT_KEY = bytes.fromhex("FFFFFFFFFFFF")
# A handle that no opening gave: the constructor only wraps it.
IDLE_HANDLE = 1099

BAD = [
    ("10**9", 10**9),
    ("2**63", 2**63),
    ("-1", -1),
    ("-2**63", -(2**63)),
    ("1.5", 1.5),
    ("nan", float("nan")),
    ("inf", float("inf")),
    ("-inf", float("-inf")),
    ("None", None),
    ("'1'", "1"),
    ("b'\\x01'", b"\x01"),
    ("True", True),
    ("[]", []),
    ("object()", object()),
]

# Values that are good for the parameter but would not let the call end:
# a removal that is waited for without end while the card stays in the field.
NOT_CALLED = {("Reader.wait_for_removal", "timeout", "None")}


def calls(reader, device):
    """(name, callable, good positional arguments) of every public call."""
    for method, args in sorted(VALID.items()):
        yield f"Reader.{method}", getattr(reader, method), args
    yield "Reader.open_device", Reader.open_device, (device, 9600)
    yield "Reader.open", Reader.open, (0, 9600)
    yield "Reader.open_rs485", Reader.open_rs485, (0, 1, 9600)
    yield "Reader", Reader, (IDLE_HANDLE, "probe", None)
    yield "Card", Card, (SERIAL, 4, bytes(4))
    yield "des", des, (bytes(8), bytes(8), False)
    yield "status_name", status_name, (0,)
    yield "status_meaning", status_meaning, (0,)


class Recording:
    """The library, with a count of the calls that reach it."""

    def __init__(self, library):
        self.library = library
        self.count = 0

    def __getattr__(self, name):
        function = getattr(self.library, name)

        def counted(*args):
            self.count += 1
            return function(*args)

        return counted


def outcome(error):
    if error is None:
        return "returned"
    if isinstance(error, TypeError):
        return "TypeError"
    if isinstance(error, ValueError):
        return "ValueError"
    return type(error).__name__


def put_away(result, opened_by):
    """Close what a call opened; a wrapped handle that was never opened is left alone."""
    if isinstance(result, Reader):
        if opened_by == "Reader":
            result._closed = True
        else:
            result.close()


def probe(reader, device, recording):
    for name, function, args in calls(reader, device):
        signature = inspect.signature(function)
        good = signature.bind(*args)
        good.apply_defaults()
        for parameter in signature.parameters.values():
            if parameter.kind in (parameter.VAR_POSITIONAL, parameter.VAR_KEYWORD):
                continue
            for label, value in BAD:
                if (name, parameter.name, label) in NOT_CALLED:
                    continue
                bound = signature.bind(*good.args, **good.kwargs)
                bound.arguments[parameter.name] = value
                before = recording.count
                start = time.monotonic()
                error = result = None
                try:
                    result = function(*bound.args, **bound.kwargs)
                except Exception as raised:  # every kind is reported, none stops the probe
                    error = raised
                seconds = time.monotonic() - start
                put_away(result, name)
                row = {
                    "call": name,
                    "parameter": parameter.name,
                    "value": label,
                    "outcome": outcome(error),
                    "reached": recording.count != before,
                    "seconds": round(seconds, 3),
                }
                print(json.dumps(row), flush=True)


def main(device):
    recording = Recording(_library.lib)
    _library.lib = recording
    with Reader.open_device(device) as reader:
        reader.card(wake=True)
        reader.load_key(1, TRANSPORT_KEY)
        reader.authenticate(1)
        probe(reader, device, recording)
    print(json.dumps({"done": tqreader.__name__}), flush=True)


if __name__ == "__main__":
    main(sys.argv[1])
