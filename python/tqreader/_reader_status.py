"""The reader's own status bytes, by name, and what each most often means.

What a status byte means belongs to the reader, not to the library, which
passes it on unchanged (``tq_request`` folds every one into 1). These are the
bytes the readers of this family answer with, and the likely causes that
tqtool prints beside them: likely, not certain, and only for the calls where
the status leaves little doubt.
"""

from __future__ import annotations

import enum
from typing import Dict, Optional, Tuple


class ReaderStatus(enum.IntEnum):
    """A status byte the reader answers with; compares equal to its number."""

    NO_CARD = 0x01
    """No card answered: empty field, no card in the asked state, or no card
    with that serial number. ``tq_request`` gives 1 for every reader status."""

    VALUE_ERROR = 0x03
    """Not a valid value block, no value in the transfer buffer, or a 16-bit
    record holding less than the amount."""

    AUTH_FAILED = 0x04
    """Authentication failed: the key is wrong, or no card is selected."""

    ACCESS_DENIED = 0x05
    """The sector is not authenticated, or its access conditions forbid it."""

    BAD_PARAMETER = 0x06
    """A block, sector, address, count or length beyond what the reader has."""

    KEY_REFUSED = 0x07
    """The reader refused to store a key."""

    UNKNOWN_COMMAND = 0x08
    """The reader does not know the command."""

    NO_CPU_CARD = 0x09
    """No contact card in the slot, or it is not powered."""

    TRANSFER_INCOMPLETE = 0x0A
    """A card image transfer stopped before the whole image was taken."""


_FIND, _AUTH, _LOAD_KEY, _READ, _WRITE, _VALUE, _CPU, _WRITE_ALL = (
    "find", "auth", "load_key", "read", "write", "value", "cpu", "write_all"
)

# The library calls a cause applies to, by what they do.
_CALL_FAMILIES: Dict[str, str] = {
    "tq_request": _FIND,
    "tq_card": _FIND,
    "tq_anticoll": _FIND,
    "tq_anticoll2": _FIND,
    "tq_select": _FIND,
    "tq_select2": _FIND,
    "tq_halt": _FIND,
    "tq_authentication": _AUTH,
    "tq_load_key": _LOAD_KEY,
    "tq_read": _READ,
    "tq_read_all": _READ,
    "tq_write": _WRITE,
    "tq_changeb3": _WRITE,
    "tq_initval": _WRITE,
    "tq_initval_ml": _WRITE,
    "tq_increment": _VALUE,
    "tq_decrement": _VALUE,
    "tq_decrement_ml": _VALUE,
    "tq_restore": _VALUE,
    "tq_transfer": _VALUE,
    "tq_cpureset": _CPU,
    "tq_cpuapdu": _CPU,
    "tq_cpuapdusource": _CPU,
    "tq_cpudown": _CPU,
    "tq_setcpu": _CPU,
    "tq_write_all": _WRITE_ALL,
}

_ANY = "any"
_NOT_SELECTED = "no card is selected (it left the field)"

# (family, status): the likely cause, in tqtool's words.
_CAUSES: Dict[Tuple[str, int], str] = {
    (_FIND, ReaderStatus.NO_CARD): (
        "no card is in the field (or it is too far from the antenna, or halted)"
    ),
    (_AUTH, ReaderStatus.AUTH_FAILED): (
        "the card refused the key, which is not this sector's key of that type (A or B)"
    ),
    (_AUTH, ReaderStatus.NO_CARD): _NOT_SELECTED,
    (_LOAD_KEY, ReaderStatus.KEY_REFUSED): "the reader refused to store the key for that sector",
    (_LOAD_KEY, ReaderStatus.BAD_PARAMETER): (
        "the key slot or sector is beyond the reader's key store"
    ),
    (_READ, ReaderStatus.ACCESS_DENIED): (
        "the sector is not authenticated, or its access conditions do not let this key read "
        "the block"
    ),
    (_READ, ReaderStatus.BAD_PARAMETER): "the block lies beyond the card's memory",
    (_READ, ReaderStatus.NO_CARD): _NOT_SELECTED,
    (_WRITE, ReaderStatus.ACCESS_DENIED): (
        "the block is not writable with this key (the sector's access conditions forbid it; "
        "block 0 is never writable)"
    ),
    (_WRITE, ReaderStatus.BAD_PARAMETER): "the block lies beyond the card's memory",
    (_WRITE, ReaderStatus.NO_CARD): _NOT_SELECTED,
    (_VALUE, ReaderStatus.VALUE_ERROR): (
        "the block is not a value block (on a card with 16-bit values: the record holds less "
        "than the amount)"
    ),
    (_VALUE, ReaderStatus.ACCESS_DENIED): (
        "the sector's access conditions do not allow this value operation with this key"
    ),
    (_VALUE, ReaderStatus.NO_CARD): _NOT_SELECTED,
    (_CPU, ReaderStatus.NO_CPU_CARD): "no contact card is in the slot, or it is not powered",
    (_WRITE_ALL, ReaderStatus.TRANSFER_INCOMPLETE): (
        "the transfer stopped before the whole image was taken"
    ),
    (_WRITE_ALL, ReaderStatus.NO_CARD): "no card is in the field",
    (_ANY, ReaderStatus.UNKNOWN_COMMAND): "the reader does not know this command",
}


def reader_status(code: int) -> Optional[ReaderStatus]:
    """The named status for a status byte, or None for a byte without a name."""
    try:
        return ReaderStatus(code)
    except ValueError:
        return None


def likely_cause(function: Optional[str], code: int) -> Optional[str]:
    """What status ``code`` most often means after library call ``function``."""
    family = _CALL_FAMILIES.get(function or "", _ANY)
    return _CAUSES.get((family, code)) or _CAUSES.get((_ANY, code))
