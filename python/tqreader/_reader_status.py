"""The reader's own status bytes, by name, and what each most often means.

What a status byte means belongs to the reader, not to the library, which
passes it on unchanged (``tq_request`` folds every one into 1). The names are
those of the list in tqreader_ext.h (``TQX_READER_STATUS_LIST``, without the
``TQ_READER_`` prefix), and the likely causes are the library's own words
(``tqx_status_text``), the ones tqtool prints: likely, not certain, and only
for the calls where the status leaves little doubt.
"""

from __future__ import annotations

import ctypes
import enum
from typing import Optional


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


STATUS_TEXT_SIZE = 256  # TQX_STATUS_TEXT_SIZE: the room tqx_status_text() needs


def reader_status(code: int) -> Optional[ReaderStatus]:
    """The named status for a status byte, or None for a byte without a name."""
    try:
        return ReaderStatus(code)
    except ValueError:
        return None


def likely_cause(function: Optional[str], code: int) -> Optional[str]:
    """What status ``code`` most often means after library call ``function``.

    The library's own words (``tqx_status_text``), the ones tqtool prints;
    None for a code that is no reader status, and where the call does not
    pin the byte's meaning down.
    """
    if not 1 <= code <= 255:
        return None
    from . import _library  # loaded by now: only a call's failure asks

    text = ctypes.create_string_buffer(STATUS_TEXT_SIZE)
    call = function.encode("ascii", "replace") if function else None
    if _library.lib.tqx_status_text(code, call, text, STATUS_TEXT_SIZE) != 0:
        return None
    return text.value.decode("utf-8", "replace")
