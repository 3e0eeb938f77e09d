"""Contactless cards: activation, keys, blocks and the sector trailer."""

from __future__ import annotations

import ctypes
import warnings
from typing import Any, Dict, Optional, Sequence, Tuple

from . import _args as a
from ._base import ReaderBase
from .errors import refuse, wrong_type

BLOCK_SIZE = 16
UNIT_SIZE = 64
KEY_SIZE = 6
SELECT_ANSWER_SIZE = 4
# A serial number is 4, 7 or 10 bytes (ISO/IEC 14443-3 single, double and triple size).
UID_SIZES = (4, 7, 10)
# Request mode bit 0: halted cards answer too (wake-up instead of idle request).
REQUEST_ALL = 0x01
# Select answer bit: the serial number goes on at the next cascade level.
SAK_CASCADE = 0x04
# Sector trailers the library can address: block sector * 4 + 3 must fit a byte.
LAST_SECTOR = 63
TRANSPORT_ACCESS = (0, 0, 0, 1)
TRANSPORT_USER_BYTE = 0x69

CARD_TYPE_NAMES = {
    0x0004: "Mifare Classic 1K",
    0x0002: "Mifare Classic 4K",
    0x0010: "card with 16-bit value records",
    0x0044: "Mifare Ultralight",
}


class Card:
    """The card that :meth:`CardFunctions.card` found and selected.

    Immutable, compared and hashed by its three fields, as a frozen dataclass
    would be; written out, because importing dataclasses would cost more
    than the rest of the package.

    Attributes:
        serial: the serial number as the library and the combined operations
            use it: the card's last four serial bytes, the first one received
            least significant (``0x44332211`` for the bytes 11 22 33 44).
        card_type: the card type word answered to the request (4: Mifare
            Classic 1K, 2: Mifare Classic 4K).
        uid: every serial byte in the order the reader sent them (4, or 7 for
            a double-size serial number).
    """

    __slots__ = ("serial", "card_type", "uid")
    __match_args__ = ("serial", "card_type", "uid")

    serial: int
    card_type: int
    uid: bytes

    def __init__(self, serial: int, card_type: int, uid: bytes) -> None:
        f = "Card"
        uid = a.data(f, "uid", uid)
        if len(uid) not in UID_SIZES:
            raise refuse(f, f"uid must be 4, 7 or 10 bytes, not {len(uid)}")
        fields = (
            ("serial", a.u32(f, "serial", serial)),
            ("card_type", a.integer(f, "card_type", card_type, 0, a.UINT16_MAX)),
            ("uid", uid),
        )
        for name, value in fields:
            object.__setattr__(self, name, value)

    def __setattr__(self, name: str, value: object) -> None:
        raise AttributeError(f"cannot assign to field {name!r}: a Card does not change")

    def __delattr__(self, name: str) -> None:
        raise AttributeError(f"cannot delete field {name!r}: a Card does not change")

    def _fields(self) -> Tuple[int, int, bytes]:
        return (self.serial, self.card_type, self.uid)

    def __eq__(self, other: object) -> bool:
        if other.__class__ is not self.__class__:
            return NotImplemented
        return self._fields() == other._fields()  # type: ignore[attr-defined]

    def __hash__(self) -> int:
        return hash(self._fields())

    def __reduce__(self) -> Tuple[Any, ...]:
        return (self.__class__, self._fields())

    def __repr__(self) -> str:
        uid = self.uid.hex().upper()
        return f"Card(serial=0x{self.serial:08X}, card_type=0x{self.card_type:04X}, uid={uid})"

    @property
    def type(self) -> int:
        """Deprecated name of :attr:`card_type`."""
        warnings.warn("Card.type is deprecated: use Card.card_type", DeprecationWarning, 2)
        return self.card_type

    @property
    def type_name(self) -> str:
        """The card type as a name, e.g. ``"Mifare Classic 1K"``."""
        return CARD_TYPE_NAMES.get(self.card_type, "unknown card type")


def _sector(function: str, sector: int) -> int:
    return a.integer(function, "sector", sector, 0, LAST_SECTOR)


def _wake(function: str, wake: bool, old: Dict[str, Any]) -> bool:
    """``wake``, or the deprecated keyword ``all`` that it replaces."""
    if old:
        unknown = set(old) - {"all"}
        if unknown:
            raise TypeError(f"{function}() got an unexpected keyword argument {unknown.pop()!r}")
        warnings.warn(
            f"{function}(all=...) is deprecated: use {function}(wake=...)", DeprecationWarning, 3
        )
        wake = old["all"]
    return a.switch(function, "wake", wake)


class CardFunctions(ReaderBase):
    """Finding, authenticating, reading and writing contactless cards."""

    # -- activation ---------------------------------------------------------

    _card_type: Optional[int] = None

    def request(self, wake: bool = False, **deprecated: Any) -> int:
        """Ask the cards in the field for their type; return the type word.

        Args:
            wake: also wake cards that were halted (``all`` before, which is
                still taken with a DeprecationWarning).

        Raises:
            ReaderStatusError: no card answered, status ``ReaderStatus.NO_CARD``
                (the library reports every reader status of a request as 1).
        """
        wake = _wake("request", wake, deprecated)
        card_type = ctypes.c_uint16(0)
        self._call("tq_request", REQUEST_ALL if wake else 0, ctypes.byref(card_type))
        self._card_type = card_type.value
        return card_type.value

    def anticollision(self, level: int = 1, known_bits: int = 0, serial: int = 0) -> int:
        """Run anticollision at cascade level 1 or 2; return the four serial bytes.

        Args:
            level: the cascade level, 1 or 2.
            known_bits: how many low bits of ``serial`` are already known.
            serial: the known part of the serial number.
        """
        a.integer("anticollision", "level", level, 1, 2)
        found = ctypes.c_uint32(a.u32("anticollision", "serial", serial))
        name = "tq_anticoll" if level == 1 else "tq_anticoll2"
        self._call(name, a.byte("anticollision", "known_bits", known_bits), ctypes.byref(found))
        return found.value

    def select(self, serial: int, level: int = 1) -> int:
        """Select the card with this serial number; return its select answer (SAK)."""
        a.integer("select", "level", level, 1, 2)
        answer = a.out_buffer(SELECT_ANSWER_SIZE)
        name = "tq_select" if level == 1 else "tq_select2"
        self._call(name, a.u32("select", "serial", serial), answer)
        return answer[0]

    def halt(self) -> None:
        """Halt the selected card: it answers again only to ``card(wake=True)``."""
        self._call("tq_halt")

    def card(self, wake: bool = False, **deprecated: Any) -> Card:
        """Find a card in the field and select it (request, anticollision, select).

        A double-size serial number is completed at the second cascade level.

        Args:
            wake: also wake a card that was halted (``all`` before, which is
                still taken with a DeprecationWarning).

        Raises:
            ReaderStatusError: no card answered, status ``ReaderStatus.NO_CARD``.
        """
        card_type = self.request(_wake("card", wake, deprecated))
        first = self.anticollision(1)
        uid = first.to_bytes(4, "little")
        serial = first
        if self.select(first, 1) & SAK_CASCADE:
            serial = self.anticollision(2)
            self.select(serial, 2)
            uid = uid[1:] + serial.to_bytes(4, "little")  # drop the cascade tag
        return Card(serial=serial, card_type=card_type, uid=uid)

    # -- keys ---------------------------------------------------------------

    def load_key(self, sector: int, key: bytes, key_type: str = "A") -> None:
        """Store a six-byte key in the reader for a sector.

        Args:
            sector: the sector the key opens.
            key: the key, six bytes.
            key_type: ``"A"`` or ``"B"``.
        """
        mode = a.key_mode("load_key", key_type)
        sector = a.byte("load_key", "sector", sector)
        key = a.data("load_key", "key", key, KEY_SIZE)
        self._call("tq_load_key", mode, sector, a.in_buffer(key))

    def authenticate(self, sector: int, key_type: str = "A") -> None:
        """Authenticate a sector of the selected card with the key loaded for it.

        Raises:
            ReaderStatusError: the card refused the key (status
                ``ReaderStatus.AUTH_FAILED``); the card must then be found
                again with ``card()``.
        """
        mode = a.key_mode("authenticate", key_type)
        self._call("tq_authentication", mode, a.byte("authenticate", "sector", sector))

    # -- blocks -------------------------------------------------------------

    def read_block(self, block: int) -> bytes:
        """Read one 16-byte block of the selected, authenticated card."""
        data = a.out_buffer(BLOCK_SIZE)
        self._call("tq_read", a.byte("read_block", "block", block), data)
        return bytes(data)

    def write_block(self, block: int, data: bytes) -> None:
        """Write one 16-byte block of the selected, authenticated card."""
        block = a.byte("write_block", "block", block)
        data = a.data("write_block", "data", data, BLOCK_SIZE)
        self._call("tq_write", block, a.in_buffer(data))

    def read_unit(self, address: int) -> bytes:
        """Read a 64-byte unit (on a Mifare Classic card: the four blocks of a sector)."""
        data = a.out_buffer(UNIT_SIZE)
        self._call("tq_read_one", a.byte("read_unit", "address", address), data)
        return bytes(data)

    def write_unit(self, address: int, data: bytes) -> None:
        """Write a 64-byte unit (on a Mifare Classic card the sector's trailer too)."""
        address = a.byte("write_unit", "address", address)
        data = a.data("write_unit", "data", data, UNIT_SIZE)
        self._call("tq_write_one", address, a.in_buffer(data))

    def check_write(self, serial: int, block: int, data: bytes, mode: int = 0) -> None:
        """Write a block of the card with this serial number (command 0x53).

        ``mode`` goes to the reader unchanged; the simulated reader takes it
        as the request mode (1 also wakes a halted card).
        """
        serial = a.u32("check_write", "serial", serial)
        mode = a.byte("check_write", "mode", mode)
        block = a.byte("check_write", "block", block)
        data = a.data("check_write", "data", data, BLOCK_SIZE)
        self._call("tq_check_write", serial, mode, block, a.in_buffer(data))

    # -- sector trailer -----------------------------------------------------

    def set_trailer(
        self,
        sector: int,
        key_a: bytes,
        key_b: bytes,
        access: Sequence[int] = TRANSPORT_ACCESS,
        user_byte: int = TRANSPORT_USER_BYTE,
    ) -> None:
        """Write a sector's trailer: both keys and the access conditions.

        Args:
            sector: 0 to 63; the trailer is block ``sector * 4 + 3``.
            key_a, key_b: the new keys, six bytes each.
            access: the access codes of blocks 0, 1, 2 and the trailer, each
                0 to 7 (bit 2 is C1, bit 1 C2, bit 0 C3). The default,
                (0, 0, 0, 1), is the transport configuration.
            user_byte: the trailer's byte 9.

        The sector must be authenticated with a key that may write the
        trailer. Codes that lock a sector for good are written as given.
        """
        function = "set_trailer"
        sector = _sector(function, sector)
        key_a = a.data(function, "key_a", key_a, KEY_SIZE)
        key_b = a.data(function, "key_b", key_b, KEY_SIZE)
        if isinstance(access, (str, bytes)) or not isinstance(access, Sequence):
            raise wrong_type(function, "access", "a sequence of four ints", access)
        codes = tuple(access)
        if len(codes) != 4:
            raise refuse(function, f"access takes four codes, not {len(codes)}")
        codes = tuple(a.integer(function, "an access code", c, 0, 7) for c in codes)
        user_byte = a.byte(function, "user_byte", user_byte)
        self._call(
            "tq_changeb3", sector, a.in_buffer(key_a), *codes, user_byte, a.in_buffer(key_b)
        )
