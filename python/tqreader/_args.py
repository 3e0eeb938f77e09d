"""Checks and conversions of arguments before they reach the library.

ctypes cuts an integer to the parameter's width without a word (block 260
would become block 4), and a buffer shorter than the library expects would
be read past its end. So every number is checked against its range and
every byte string against its length here, and refused with a
ParameterError before anything is sent to the reader.

Types are taken strictly, as Python's own functions take them: a number is
an int and never a bool (``read_block(True)`` would read block 1), an on/off
switch is a bool and never a string (``"off"`` is true), and anything else
raises TypeError, also before anything is sent.
"""

from __future__ import annotations

import ctypes
import operator
from typing import Any, Optional

from .errors import refuse, wrong_type

UINT8_MAX = 0xFF
UINT16_MAX = 0xFFFF
UINT32_MAX = 0xFFFFFFFF
INT16_MIN, INT16_MAX = -0x8000, 0x7FFF
INT32_MIN, INT32_MAX = -0x80000000, 0x7FFFFFFF

# The reader keeps key A of a sector under key modes 0 to 3 and key B under 4
# to 7; the binding uses the first mode of each, as tqtool does.
KEY_MODES = {"A": 0, "B": 4}


def integer(function: str, what: str, value: Any, low: int, high: int) -> int:
    """``value`` as an int within ``low``..``high``.

    Any integer type is taken (one with ``__index__``, as numpy's), but a bool
    is not a number here.
    """
    if isinstance(value, bool):
        raise wrong_type(function, what, "an int", value)
    try:
        number = operator.index(value)
    except TypeError:
        raise wrong_type(function, what, "an int", value) from None
    if not low <= number <= high:
        raise refuse(function, f"{what} must be {low} to {high}, not {number}")
    return number


def byte(function: str, what: str, value: Any) -> int:
    return integer(function, what, value, 0, UINT8_MAX)


def u32(function: str, what: str, value: Any) -> int:
    return integer(function, what, value, 0, UINT32_MAX)


def value32(function: str, what: str, value: Any) -> int:
    """A value block's value as the library takes it: its 32 bits, unsigned.

    The card computes with the value as a signed 32-bit number, and the
    binding gives it as one (see :func:`signed32`); taken are -2**31 to
    2**31 - 1 and, as tqtool takes them, 2**31 to 2**32 - 1 for the same bits
    (0xFFFFFFFF is -1).
    """
    return integer(function, what, value, INT32_MIN, UINT32_MAX) & UINT32_MAX


def signed32(bits: int) -> int:
    """The signed 32-bit number that a value block's 32 bits hold (0xFFFFFFFF: -1)."""
    return bits - 0x100000000 if bits & 0x80000000 else bits


def switch(function: str, what: str, value: Any) -> bool:
    """``value`` as an on/off switch: True or False only."""
    if not isinstance(value, bool):
        raise wrong_type(function, what, "True or False", value)
    return value


def data(
    function: str,
    what: str,
    value: Any,
    size: Optional[int] = None,
    low: int = 0,
    high: Optional[int] = None,
) -> bytes:
    """``value`` (bytes, bytearray or memoryview) as bytes of a given length."""
    if not isinstance(value, (bytes, bytearray, memoryview)):
        raise wrong_type(function, what, "bytes", value)
    result = bytes(value)
    if size is not None and len(result) != size:
        raise refuse(function, f"{what} must be {size} bytes, not {len(result)}")
    if len(result) < low or (high is not None and len(result) > high):
        limit = f"{low} to {high}" if high is not None else f"at least {low}"
        raise refuse(function, f"{what} must be {limit} bytes, not {len(result)}")
    return result


def key_mode(function: str, key_type: Any) -> int:
    """The reader's key mode for key type "A" or "B"."""
    if not isinstance(key_type, str):
        raise wrong_type(function, "key_type", 'a str ("A" or "B")', key_type)
    if key_type.upper() in KEY_MODES:
        return KEY_MODES[key_type.upper()]
    raise refuse(function, f'key_type must be "A" or "B", not {key_type!r}')


def in_buffer(content: bytes) -> "ctypes.Array[ctypes.c_uint8]":
    """A copy of ``content`` for a ``const uint8_t*`` parameter.

    Never empty: an array of no bytes may have no address, and the library
    takes a null pointer as an error.
    """
    return (ctypes.c_uint8 * max(len(content), 1)).from_buffer_copy(content or b"\0")


def out_buffer(size: int) -> "ctypes.Array[ctypes.c_uint8]":
    """A zeroed buffer of ``size`` bytes (at least one) for the library to fill."""
    return (ctypes.c_uint8 * max(size, 1))()
