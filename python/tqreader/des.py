"""Single DES of one 8-byte block, through the library's tqdeshex."""

from __future__ import annotations

import ctypes

from . import _args as a
from ._base import call_library
from .errors import error_for

DES_BLOCK_SIZE = 8


def des(key: bytes, data: bytes, decrypt: bool = False) -> bytes:
    """Encrypt (or decrypt) one 8-byte block with single DES (FIPS 46-3).

    Args:
        key: eight key bytes; the lowest bit of each is parity and not used.
        data: the eight-byte block.
        decrypt: decrypt instead of encrypt.

    Returns:
        The eight result bytes.
    """
    decrypt = a.switch("des", "decrypt", decrypt)
    key = a.data("des", "key", key, DES_BLOCK_SIZE)
    data = a.data("des", "data", data, DES_BLOCK_SIZE)
    # tqdeshex upper-cases key and data text in place: it gets copies.
    key_text = ctypes.create_string_buffer(key.hex().encode("ascii"))
    data_text = ctypes.create_string_buffer(data.hex().encode("ascii"))
    out = ctypes.create_string_buffer(2 * DES_BLOCK_SIZE + 1)
    result = call_library("tqdeshex", key_text, data_text, out, 0 if decrypt else 1)
    if result != 0:
        raise error_for(result, "tqdeshex")
    return bytes.fromhex(out.raw[: 2 * DES_BLOCK_SIZE].decode("ascii"))
