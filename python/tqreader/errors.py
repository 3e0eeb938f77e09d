"""Exceptions raised for the library's status codes.

Every device function of the C library returns a status code; the binding
turns each one other than 0 into an exception of this module, in Python's own
families so that callers catch what they already know:

- :class:`ReaderStatusError`: the reader's own non-zero status byte (1 to 255),
  for example no card in the field or a refused authentication; its
  :attr:`~ReaderStatusError.status` compares with the names of
  :class:`~tqreader.ReaderStatus` (``ReaderStatus.AUTH_FAILED``, ...);
- :class:`LinkError`: the port or the frame link failed (negative codes such
  as -16, -32, -64, -115); also an :class:`OSError` whose ``errno`` holds the
  system's reason when the system gave one; :class:`LinkTimeoutError` (also a
  :class:`TimeoutError`) for a time-out on the line (-17), and
  :class:`PortInUseError` for a port held elsewhere (-36);
- :class:`ParameterError`: an argument out of range (-48), whether the library
  refused it or the binding did before calling it; also a :class:`ValueError`.
  An argument of the wrong type raises :class:`TypeError` before any call;
- :class:`ValueBlockError`: a block that is not a valid value block (-49);
- :class:`TqError`, their base, for the rest (-1, -49, -80, -81).
"""

from __future__ import annotations

import ctypes
import errno as errno_codes
import os
import sys
from typing import Any, Optional, Tuple, Type

from ._reader_status import ReaderStatus, likely_cause, reader_status
from ._status import status_meaning, status_name

TQ_ERR_TIMEOUT = -17
TQ_ERR_IN_USE = -36
TQ_ERR_PARAM = -48
TQ_ERR_CHECK = -49
# The link's and the port's failures: what a caller handles by checking the
# cable, the port or the reader rather than the card.
LINK_CODES = frozenset({-16, -17, -32, -33, -34, -35, -36, -64, -65, -82, -115})
# The failures after which the library keeps a system's reason for the thread
# (tqx_last_error_code): every failure of the port itself.
ERRNO_CODES = frozenset({-17, -32, -33, -34, -35, -36, -64, -65})
# A value operation that ends in one of these may have been applied on the card.
UNCERTAIN_CODES = frozenset({-16, -17, -64, -65})


class TqError(Exception):
    """A call of the library failed with a status code.

    Attributes:
        code: the status code (negative, or the reader's status byte 1 to 255).
        name: the code's name, e.g. ``"TQ_ERR_TIMEOUT"``.
        message: what went wrong, in the words of tqtool's status table (with
            the system's reason appended when the system gave one).
        function: the library function or binding method that failed, if known.
        errno: the system's error number behind a failure of the port, or None.
    """

    errno: Optional[int]

    def __init__(
        self,
        code: int,
        name: str,
        message: str,
        *,
        function: Optional[str] = None,
        errno: Optional[int] = None,
    ) -> None:
        # Exception's own constructor: OSError's would read the arguments as
        # (errno, strerror, filename).
        Exception.__init__(self, code, name, message)
        self.code = code
        self.name = name
        self.message = message
        self.function = function
        self.errno = errno

    def __str__(self) -> str:
        where = f"{self.function}: " if self.function else ""
        return f"{where}{self.message} ({self.name}, {self.code})"

    def __reduce__(self) -> Tuple[Any, ...]:
        # Whole across processes (multiprocessing pickles exceptions): OSError
        # keeps errno outside the instance's dictionary.
        fields = (self.code, self.name, self.message, self.function, self.errno)
        return (_rebuild, (type(self), *fields))


def _rebuild(
    kind: Type["TqError"],
    code: int,
    name: str,
    message: str,
    function: Optional[str],
    errno: Optional[int],
) -> "TqError":
    return kind(code, name, message, function=function, errno=errno)


class LinkError(TqError, OSError):
    """The port or the frame link to the reader failed (a negative code).

    An :class:`OSError`: ``errno`` is the system's error number when the port
    failed (an opening, a read or write, the line settings), ``strerror`` its
    text; both are None when the system reported nothing (the reader did not
    answer, or answered wrongly).
    """

    def __init__(
        self,
        code: int,
        name: str,
        message: str,
        *,
        function: Optional[str] = None,
        errno: Optional[int] = None,
        system_text: Optional[str] = None,
    ) -> None:
        super().__init__(code, name, message, function=function, errno=errno)
        self.system_text = system_text
        self.strerror = _system_reason(errno, system_text) if errno else None

    def __reduce__(self) -> Tuple[Any, ...]:
        fields = (self.code, self.name, self.message, self.function, self.errno)
        return (_rebuild_link_error, (type(self), *fields, self.system_text))


def _rebuild_link_error(
    kind: Type["LinkError"],
    code: int,
    name: str,
    message: str,
    function: Optional[str],
    errno: Optional[int],
    system_text: Optional[str],
) -> "LinkError":
    return kind(code, name, message, function=function, errno=errno, system_text=system_text)


class LinkTimeoutError(LinkError, TimeoutError):
    """Time-out on the line (-17): the reader did not answer in time."""


class PortInUseError(LinkError):
    """The port is held by this or another process (-36)."""


class ReaderStatusError(TqError):
    """The reader answered with a non-zero status byte (1 to 255).

    What the byte means is the reader's; :class:`~tqreader.ReaderStatus` names
    the ones its readers answer with::

        try:
            reader.authenticate(1)
        except ReaderStatusError as error:
            if error.status == ReaderStatus.AUTH_FAILED:
                ...  # wrong key: find the card again and try another

    The message gives the likely cause that tqtool prints, where the call and
    the status leave little doubt.
    """

    @property
    def status(self) -> int:
        """The reader's status byte: a :class:`~tqreader.ReaderStatus` when it has a name."""
        return reader_status(self.code) or self.code

    @property
    def cause(self) -> Optional[str]:
        """The likely cause on this reader family, or None when it cannot be told."""
        return likely_cause(self.function, self.code)

    def __str__(self) -> str:
        where = f"{self.function}: " if self.function else ""
        known = reader_status(self.code)
        label = f" (ReaderStatus.{known.name})" if known is not None else ""
        text = f"{where}the reader answered with status {self.code}{label}."
        cause = self.cause
        if cause:
            text += f" Likely cause on this reader: {cause}."
        return text


class ParameterError(TqError, ValueError):
    """An argument is out of range or malformed (-48); nothing was sent."""


class ValueBlockError(TqError):
    """A block is not a valid value block (-49): its copies do not agree."""


def error_for(
    code: int,
    function: Optional[str] = None,
    errno: Optional[int] = None,
    system_text: Optional[str] = None,
) -> TqError:
    """The exception for a status code other than 0.

    ``errno`` and ``system_text`` are the library's own record of the system's
    reason (tqx_last_error_code, tqx_last_error_text); without the text, the
    interpreter's words for the number stand in.
    """
    message = status_meaning(code)
    if errno:
        message += f" (system: {_system_reason(errno, system_text)})"
    if 1 <= code <= 255:
        kind: Type[TqError] = ReaderStatusError
    elif code == TQ_ERR_IN_USE:
        kind = PortInUseError
    elif code == TQ_ERR_TIMEOUT:
        kind = LinkTimeoutError
    elif code in LINK_CODES:
        kind = LinkError
    elif code == TQ_ERR_PARAM:
        kind = ParameterError
    else:
        kind = TqError
    if issubclass(kind, LinkError):
        return kind(
            code,
            status_name(code),
            message,
            function=function,
            errno=errno or None,
            system_text=system_text or None,
        )
    return kind(code, status_name(code), message, function=function, errno=errno or None)


def _system_reason(number: int, text: Optional[str] = None) -> str:
    if sys.platform == "win32":
        return f"{text or ctypes.FormatError(number).strip()}, error {number}"
    return f"{text or os.strerror(number)}, {errno_codes.errorcode.get(number, str(number))}"


def refuse(function: str, message: str) -> ParameterError:
    """A ParameterError for an argument the binding refuses before any call."""
    return ParameterError(
        TQ_ERR_PARAM, status_name(TQ_ERR_PARAM), message, function=function
    )


def wrong_type(function: str, what: str, expected: str, value: object) -> TypeError:
    """A TypeError for an argument of the wrong type, refused before any call."""
    return TypeError(f"{function}: {what} must be {expected}, not {type(value).__name__}")


__all__ = [
    "LinkError",
    "LinkTimeoutError",
    "ParameterError",
    "PortInUseError",
    "ReaderStatus",
    "ReaderStatusError",
    "TqError",
    "ValueBlockError",
    "error_for",
    "refuse",
]
