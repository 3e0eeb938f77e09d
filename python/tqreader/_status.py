"""Names and meanings of the library's status codes.

A copy of the list the C++ sources keep (lib/link/status_list.h, which the
shared library does not export) and tqtool prints from. A test
(tests/test_status_list.py) holds this copy, the header's constants and
their comments against that list, word for word.
"""

from __future__ import annotations

import operator
from typing import Dict, Tuple

# code: (name, meaning)
STATUS_TABLE: Dict[int, Tuple[str, str]] = {
    0: ("TQ_OK", "success"),
    -1: (
        "TQ_ERR_INVALID",
        "a light state other than 0 or 1, or no valid 16-bit value record",
    ),
    -16: (
        "TQ_ERR_LINK",
        "the frame exchange with the reader failed on all three tries, or its answer did "
        "not fit",
    ),
    -17: ("TQ_ERR_TIMEOUT", "time-out on the line, or a block transfer moved fewer bytes"),
    -32: (
        "TQ_ERR_OPEN",
        "the port could not be opened, or the reader did not take the opening handshake",
    ),
    -33: ("TQ_ERR_GET_SETTINGS", "reading the port's line settings failed"),
    -34: ("TQ_ERR_SET_SETTINGS", "applying the port's line settings or parity failed"),
    -35: ("TQ_ERR_CLOSE", "closing the port failed"),
    -36: ("TQ_ERR_IN_USE", "access to the port was refused: the port is in use"),
    -48: (
        "TQ_ERR_PARAM",
        "a parameter is out of range, or a hex or clock text is malformed",
    ),
    -49: (
        "TQ_ERR_CHECK",
        "value data failed its consistency check, or a display text or position is invalid",
    ),
    -64: ("TQ_ERR_READ", "a read on the port failed"),
    -65: ("TQ_ERR_WRITE", "a write on the port failed"),
    -80: ("TQ_ERR_VALUE_LOW", "the value block holds less than the amount to subtract"),
    -81: ("TQ_ERR_LRC", "a T=1 answer block failed its LRC check"),
    -82: ("TQ_ERR_ADDRESS_ECHO", "the RS-485 station did not echo its address byte"),
    -83: ("TQ_ERR_T1_PROTOCOL",
          "the card broke the T=1 block protocol: retries spent, an abort, or a request not served"),
    -115: ("TQ_ERR_NO_READER", "the reader did not answer the identification probe"),
}

# The reader's own non-zero status bytes, 1 to 255.
READER_STATUS = ("TQ_READER_STATUS", "the reader answered with a non-zero status")
UNKNOWN_STATUS = ("TQ_UNKNOWN", "unknown status code")


def status_name(code: int) -> str:
    """The status code's name, e.g. ``"TQ_ERR_TIMEOUT"``."""
    return _describe(code)[0]


def status_meaning(code: int) -> str:
    """The status code's one-line meaning, as tqtool prints it."""
    return _describe(code)[1]


def _describe(code: int) -> Tuple[str, str]:
    # Any int is a code (one no call gives is "unknown"); True is not 1 here.
    if isinstance(code, bool):
        raise TypeError("a status code must be an int, not bool")
    try:
        code = operator.index(code)
    except TypeError:
        kind = type(code).__name__
        raise TypeError(f"a status code must be an int, not {kind}") from None
    if code in STATUS_TABLE:
        return STATUS_TABLE[code]
    if 1 <= code <= 255:
        return READER_STATUS
    return UNKNOWN_STATUS
