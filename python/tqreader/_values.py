"""Contactless cards: value blocks and the combined operations.

A value block holds a signed 32-bit number, and the card computes with it as
one; the library takes and gives its 32 bits as an unsigned number. The
binding gives values signed, as tqtool shows them (the bytes FF FF FF FF hold
-1), and takes a value as -2**31 to 2**31 - 1, or as its 32 bits
(2**31 to 2**32 - 1, 0xFFFFFFFF for -1). Amounts are 0 to 2**32 - 1, sent as
they are.

Operations that change a value and end in a link failure (-16, -17, -64,
-65: a :class:`~tqreader.LinkError`) may have been applied all the same: the
request can reach the card while its answer is lost. Read the value before
trying again, or the card may be credited or debited twice.
"""

from __future__ import annotations

import ctypes
from typing import Any, Callable, NamedTuple, Optional, TypeVar

from . import _args as a
from ._base import ReaderBase
from ._card import BLOCK_SIZE, LAST_SECTOR
from ._status import status_name
from .errors import TQ_ERR_CHECK, ValueBlockError

# tq_HL_read fills the 16 block bytes and the card's four serial bytes.
HL_READ_SIZE = BLOCK_SIZE + 4
# A request that answers this card type makes the library use the 16-bit
# value format of block 4 in tq_initval, tq_readval and tq_decrement.
SIXTEEN_BIT_CARD_TYPE = 0x0010

# The redundancy of a value block: the value plain, inverted and plain in
# bytes 0-11, the address byte plain, inverted, plain, inverted in 12-15.
_VALUE_CHECKS = (
    ("bytes 0-3 equal bytes 8-11", lambda b: b[0:4] == b[8:12]),
    ("bytes 4-7 are the inverse of bytes 0-3", lambda b: bytes(x ^ 0xFF for x in b[:4]) == b[4:8]),
    ("byte 14 equals byte 12", lambda b: b[14] == b[12]),
    ("byte 15 equals byte 13", lambda b: b[15] == b[13]),
    ("byte 13 is the inverse of byte 12", lambda b: b[13] == b[12] ^ 0xFF),
)

_LINK_NOTE = """

        Ending in a :class:`~tqreader.LinkError` (-16, -17, -64, -65), the
        operation may have been applied: read the value before trying again.
"""

Method = TypeVar("Method", bound=Callable[..., Any])


def _uncertain_on_link_failure(method: Method) -> Method:
    """Say in ``method``'s docstring that a link failure leaves its outcome unknown."""
    method.__doc__ = (method.__doc__ or "").rstrip() + _LINK_NOTE
    return method


class BlockRead(NamedTuple):
    """A block read by :meth:`ValueFunctions.hl_read`."""

    data: bytes
    serial: int


class ValueChange(NamedTuple):
    """The outcome of :meth:`ValueFunctions.hl_increment` or ``hl_decrement``."""

    value: int
    serial: int


def value_of_block(block: int, data: bytes) -> int:
    """The signed value a value block holds; ValueBlockError naming the check that fails."""
    for what, holds in _VALUE_CHECKS:
        if not holds(data):
            raise ValueBlockError(
                TQ_ERR_CHECK,
                status_name(TQ_ERR_CHECK),
                f"block {block} is not a value block: the check \"{what}\" fails on its bytes "
                f"{data.hex(' ').upper()}",
                function="read_value",
            )
    return a.signed32(int.from_bytes(data[0:4], "little"))


class ValueFunctions(ReaderBase):
    """Value blocks and the one-call combined operations."""

    _card_type: Optional[int]

    # -- value blocks -------------------------------------------------------

    @_uncertain_on_link_failure
    def init_value(self, block: int, value: int) -> None:
        """Format a block as a value block holding ``value``.

        ``value`` is a signed 32-bit number, -2**31 to 2**31 - 1, as the card
        computes with it; its 32 bits as 2**31 to 2**32 - 1 are taken too
        (0xFFFFFFFF is -1), as tqtool takes them.

        After a request that answered card type 16 the library writes the
        16-bit value format of block 4 instead, as :meth:`init_value16` does.
        """
        block = a.byte("init_value", "block", block)
        self._call("tq_initval", block, a.value32("init_value", "value", value))

    def read_value(self, block: int) -> int:
        """Read a value block; return its value, signed (FF FF FF FF is -1).

        The whole redundancy of the block is checked (the value's inverted
        copy and the address byte's too, as tqtool does), so that a block that
        is not a value block (all zeros, say) is not read as 0. After a
        request that answered card type 16 (see :meth:`init_value`) the
        16-bit value of block 4 is read instead, as the library does.

        Raises:
            ValueBlockError: the block is not a valid value block (-49).
            TqError: -1 when no 16-bit record is valid.
        """
        block = a.byte("read_value", "block", block)
        if self._card_type == SIXTEEN_BIT_CARD_TYPE:
            value = ctypes.c_uint32(0)
            self._call("tq_readval", block, ctypes.byref(value))
            return value.value & a.UINT16_MAX
        data = a.out_buffer(BLOCK_SIZE)
        self._call("tq_read", block, data)
        return value_of_block(block, bytes(data))

    @_uncertain_on_link_failure
    def increment(self, block: int, amount: int) -> None:
        """Add ``amount`` to a value block (the card transfers it back at once)."""
        block = a.byte("increment", "block", block)
        self._call("tq_increment", block, a.u32("increment", "amount", amount))

    @_uncertain_on_link_failure
    def decrement(self, block: int, amount: int) -> None:
        """Subtract ``amount`` from a value block (transferred back at once)."""
        block = a.byte("decrement", "block", block)
        self._call("tq_decrement", block, a.u32("decrement", "amount", amount))

    @_uncertain_on_link_failure
    def restore(self, block: int) -> None:
        """Load a value block into the card's transfer buffer."""
        self._call("tq_restore", a.byte("restore", "block", block))

    @_uncertain_on_link_failure
    def transfer(self, block: int) -> None:
        """Write the card's transfer buffer into a block."""
        self._call("tq_transfer", a.byte("transfer", "block", block))

    @_uncertain_on_link_failure
    def init_value16(self, value: int) -> None:
        """Write ``value`` (0 to 65535) to block 4 in the 16-bit value format."""
        value = a.integer("init_value16", "value", value, 0, a.UINT16_MAX)
        self._call("tq_initval_ml", value)

    def read_value16(self) -> int:
        """Read the valid 16-bit value record of block 4."""
        value = ctypes.c_uint16(0)
        self._call("tq_readval_ml", ctypes.byref(value))
        return value.value

    @_uncertain_on_link_failure
    def decrement16(self, amount: int) -> None:
        """Subtract ``amount`` (0 to 65535) from the 16-bit value record."""
        amount = a.integer("decrement16", "amount", amount, 0, a.UINT16_MAX)
        self._call("tq_decrement_ml", amount)

    # -- combined operations ------------------------------------------------
    # Each names the card by its serial number (Card.serial). The mode byte
    # goes to the reader unchanged; the simulated reader takes it as the
    # request mode (1 also wakes a halted card).

    def hl_authenticate(
        self, serial: int, sector: int, key_type: str = "A", mode: int = 0
    ) -> None:
        """Activate the card with this serial number and authenticate a sector."""
        f = "hl_authenticate"
        self._call(
            "tq_HL_authentication",
            a.byte(f, "mode", mode),
            a.u32(f, "serial", serial),
            a.key_mode(f, key_type),
            a.byte(f, "sector", sector),
        )

    def hl_read(self, serial: int, block: int, mode: int = 0) -> BlockRead:
        """Read a block of the card with this serial number."""
        f = "hl_read"
        data = a.out_buffer(HL_READ_SIZE)
        serial_out = ctypes.c_uint32(0)
        self._call(
            "tq_HL_read",
            a.byte(f, "mode", mode),
            a.byte(f, "block", block),
            a.u32(f, "serial", serial),
            data,
            ctypes.byref(serial_out),
        )
        return BlockRead(bytes(data)[:BLOCK_SIZE], serial_out.value)

    def hl_write(self, serial: int, block: int, data: bytes, mode: int = 0) -> int:
        """Write a block of the card with this serial number; return the serial answered."""
        f = "hl_write"
        mode, block = a.byte(f, "mode", mode), a.byte(f, "block", block)
        card = ctypes.c_uint32(a.u32(f, "serial", serial))
        data = a.data(f, "data", data, BLOCK_SIZE)
        self._call("tq_HL_write", mode, block, ctypes.byref(card), a.in_buffer(data))
        return card.value

    @_uncertain_on_link_failure
    def hl_init_value(self, serial: int, sector: int, value: int, mode: int = 0) -> int:
        """Make block 1 of a sector a value block holding ``value``; return the serial answered."""
        f = "hl_init_value"
        mode = a.byte(f, "mode", mode)
        sector = a.integer(f, "sector", sector, 0, LAST_SECTOR)
        card = ctypes.c_uint32(a.u32(f, "serial", serial))
        self._call("tq_HL_initval", mode, sector, a.value32(f, "value", value), ctypes.byref(card))
        return card.value

    @_uncertain_on_link_failure
    def hl_increment(self, serial: int, sector: int, amount: int, mode: int = 0) -> ValueChange:
        """Add to the value block (block 1) of a sector; return the new value, signed."""
        return self._hl_change("tq_HL_increment", "hl_increment", serial, sector, amount, mode)

    @_uncertain_on_link_failure
    def hl_decrement(self, serial: int, sector: int, amount: int, mode: int = 0) -> ValueChange:
        """Subtract from the value block (block 1) of a sector; return the new value, signed.

        Raises:
            TqError: -80 when the block holds less than ``amount`` (nothing is
                subtracted), -49 when the block is not a valid value block."""
        return self._hl_change("tq_HL_decrement", "hl_decrement", serial, sector, amount, mode)

    def _hl_change(
        self, name: str, f: str, serial: int, sector: int, amount: int, mode: int
    ) -> ValueChange:
        value_out, serial_out = ctypes.c_uint32(0), ctypes.c_uint32(0)
        self._call(
            name,
            a.byte(f, "mode", mode),
            a.integer(f, "sector", sector, 0, LAST_SECTOR),
            a.u32(f, "amount", amount),
            a.u32(f, "serial", serial),
            ctypes.byref(value_out),
            ctypes.byref(serial_out),
        )
        return ValueChange(a.signed32(value_out.value), serial_out.value)
