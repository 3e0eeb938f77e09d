"""Contactless cards: value blocks and the combined operations."""

from __future__ import annotations

import ctypes
from typing import NamedTuple

from . import _args as a
from ._base import ReaderBase
from ._card import BLOCK_SIZE, LAST_SECTOR

# tq_HL_read fills the 16 block bytes and the card's four serial bytes.
HL_READ_SIZE = BLOCK_SIZE + 4


class BlockRead(NamedTuple):
    """A block read by :meth:`ValueFunctions.hl_read`."""

    data: bytes
    serial: int


class ValueChange(NamedTuple):
    """The outcome of :meth:`ValueFunctions.hl_increment` or ``hl_decrement``."""

    value: int
    serial: int


class ValueFunctions(ReaderBase):
    """Value blocks and the one-call combined operations."""

    # -- value blocks -------------------------------------------------------

    def init_value(self, block: int, value: int) -> None:
        """Format a block as a value block holding ``value`` (0 to 2**32 - 1).

        After a request that answered card type 16 the library writes the
        16-bit value format of block 4 instead, as :meth:`init_value16` does.
        """
        block = a.byte("init_value", "block", block)
        self._call("tq_initval", block, a.u32("init_value", "value", value))

    def read_value(self, block: int) -> int:
        """Read and check a value block; return its value."""
        value = ctypes.c_uint32(0)
        self._call("tq_readval", a.byte("read_value", "block", block), ctypes.byref(value))
        return value.value

    def increment(self, block: int, amount: int) -> None:
        """Add ``amount`` to a value block (the card transfers it back at once)."""
        block = a.byte("increment", "block", block)
        self._call("tq_increment", block, a.u32("increment", "amount", amount))

    def decrement(self, block: int, amount: int) -> None:
        """Subtract ``amount`` from a value block (transferred back at once)."""
        block = a.byte("decrement", "block", block)
        self._call("tq_decrement", block, a.u32("decrement", "amount", amount))

    def restore(self, block: int) -> None:
        """Load a value block into the card's transfer buffer."""
        self._call("tq_restore", a.byte("restore", "block", block))

    def transfer(self, block: int) -> None:
        """Write the card's transfer buffer into a block."""
        self._call("tq_transfer", a.byte("transfer", "block", block))

    def init_value16(self, value: int) -> None:
        """Write ``value`` (0 to 65535) to block 4 in the 16-bit value format."""
        value = a.integer("init_value16", "value", value, 0, a.UINT16_MAX)
        self._call("tq_initval_ml", value)

    def read_value16(self) -> int:
        """Read the valid 16-bit value record of block 4."""
        value = ctypes.c_uint16(0)
        self._call("tq_readval_ml", ctypes.byref(value))
        return value.value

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

    def hl_init_value(self, serial: int, sector: int, value: int, mode: int = 0) -> int:
        """Make block 1 of a sector a value block; return the serial answered."""
        f = "hl_init_value"
        mode = a.byte(f, "mode", mode)
        sector = a.integer(f, "sector", sector, 0, LAST_SECTOR)
        card = ctypes.c_uint32(a.u32(f, "serial", serial))
        self._call("tq_HL_initval", mode, sector, a.u32(f, "value", value), ctypes.byref(card))
        return card.value

    def hl_increment(self, serial: int, sector: int, amount: int, mode: int = 0) -> ValueChange:
        """Add to the value block (block 1) of a sector; return the new value."""
        return self._hl_change("tq_HL_increment", "hl_increment", serial, sector, amount, mode)

    def hl_decrement(self, serial: int, sector: int, amount: int, mode: int = 0) -> ValueChange:
        """Subtract from the value block (block 1) of a sector; return the new value.

        Raises:
            TqError: -80 when the block holds less than ``amount`` (nothing is
                subtracted), -49 when the block is not a valid value block.
        """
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
        return ValueChange(value_out.value, serial_out.value)
