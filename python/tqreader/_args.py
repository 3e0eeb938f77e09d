"""Checks and conversions of arguments before they reach the library.

ctypes cuts an integer to the parameter's width without a word (block 260
would become block 4), and a buffer shorter than the library expects would
be read past its end. So every number is checked against its range and
every byte string against its length here, and refused with a
ParameterError before anything is sent to the reader.
"""

from __future__ import annotations

import ctypes
from typing import Any, Optional

from .errors import refuse

UINT8_MAX = 0xFF
UINT16_MAX = 0xFFFF
UINT32_MAX = 0xFFFFFFFF
INT16_MIN, INT16_MAX = -0x8000, 0x7FFF

# The reader keeps key A of a sector under key modes 0 to 3 and key B under 4
# to 7; the binding uses the first mode of each, as tqtool does.
KEY_MODES = {"A": 0, "B": 4}


def integer(function: str, what: str, value: Any, low: int, high: int) -> int:
    """``value`` as an int within ``low``..``high``."""
    if not isinstance(value, int):
        raise TypeError(f"{function}: {what} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise refuse(function, f"{what} must be {low} to {high}, not {value}")
    return int(value)


def byte(function: str, what: str, value: Any) -> int:
    return integer(function, what, value, 0, UINT8_MAX)


def u32(function: str, what: str, value: Any) -> int:
    return integer(function, what, value, 0, UINT32_MAX)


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
        raise TypeError(f"{function}: {what} must be bytes, not {type(value).__name__}")
    result = bytes(value)
    if size is not None and len(result) != size:
        raise refuse(function, f"{what} must be {size} bytes, not {len(result)}")
    if len(result) < low or (high is not None and len(result) > high):
        limit = f"{low} to {high}" if high is not None else f"at least {low}"
        raise refuse(function, f"{what} must be {limit} bytes, not {len(result)}")
    return result


def key_mode(function: str, key_type: Any) -> int:
    """The reader's key mode for key type "A" or "B"."""
    if isinstance(key_type, str) and key_type.upper() in KEY_MODES:
        return KEY_MODES[key_type.upper()]
    raise refuse(function, f'key_type must be "A" or "B", not {key_type!r}')


def in_buffer(content: bytes) -> "ctypes.Array[ctypes.c_uint8]":
    """A copy of ``content`` for a ``const uint8_t*`` parameter."""
    return (ctypes.c_uint8 * max(len(content), 1)).from_buffer_copy(content or b"\0")


def out_buffer(size: int) -> "ctypes.Array[ctypes.c_uint8]":
    """A zeroed buffer of ``size`` bytes for the library to fill."""
    return (ctypes.c_uint8 * size)()
