"""Exceptions raised for the library's status codes.

Every device function of the C library returns a status code; the binding
turns each one other than 0 into an exception of this module:

- :class:`ReaderStatusError`: the reader's own non-zero status byte (1 to 255),
  for example no card in the field or a refused authentication;
- :class:`LinkError`: the port or the frame link failed (negative codes such
  as -16, -17, -32, -64, -115), with :class:`PortInUseError` for -36;
- :class:`ParameterError`: an argument out of range (-48), whether the library
  refused it or the binding did before calling it; also a :class:`ValueError`;
- :class:`TqError`, their base, for the rest (-1, -49, -80, -81).
"""

from __future__ import annotations

import ctypes
import errno as errno_codes
import os
import sys
from typing import Optional, Type

from ._status import status_meaning, status_name

TQ_ERR_PARAM = -48
TQ_ERR_IN_USE = -36
# The link's and the port's failures: what a caller handles by checking the
# cable, the port or the reader rather than the card.
LINK_CODES = frozenset({-16, -17, -32, -33, -34, -35, -64, -65, -82, -115})


class TqError(Exception):
    """A call of the library failed with a status code.

    Attributes:
        code: the status code (negative, or the reader's status byte 1 to 255).
        name: the code's name, e.g. ``"TQ_ERR_TIMEOUT"`` or ``"TQ_READER_STATUS"``.
        message: what went wrong, in the words of tqtool's status table (with
            the system's reason appended when the system gave one).
        function: the library function or binding method that failed, if known.
        errno: the system's error number behind a failed opening, or None.
    """

    def __init__(
        self,
        code: int,
        name: str,
        message: str,
        *,
        function: Optional[str] = None,
        errno: Optional[int] = None,
    ) -> None:
        super().__init__(code, name, message)
        self.code = code
        self.name = name
        self.message = message
        self.function = function
        self.errno = errno

    def __str__(self) -> str:
        where = f"{self.function}: " if self.function else ""
        return f"{where}{self.message} ({self.name}, {self.code})"


class LinkError(TqError):
    """The port or the frame link to the reader failed (a negative code)."""


class PortInUseError(LinkError):
    """The port is held by this or another process (-36)."""


class ReaderStatusError(TqError):
    """The reader answered with a non-zero status byte (1 to 255).

    What the byte means is the reader's; the simulated reader answers 1 when
    no card answered, 4 when an authentication failed, 5 when access was
    denied.
    """

    @property
    def status(self) -> int:
        """The reader's status byte."""
        return self.code


class ParameterError(TqError, ValueError):
    """An argument is out of range or malformed (-48); nothing was sent."""


def error_for(
    code: int, function: Optional[str] = None, errno: Optional[int] = None
) -> TqError:
    """The exception for a status code other than 0."""
    message = status_meaning(code)
    if errno:
        message += f" (system: {_system_reason(errno)})"
    if 1 <= code <= 255:
        kind: Type[TqError] = ReaderStatusError
    elif code == TQ_ERR_IN_USE:
        kind = PortInUseError
    elif code in LINK_CODES:
        kind = LinkError
    elif code == TQ_ERR_PARAM:
        kind = ParameterError
    else:
        kind = TqError
    return kind(code, status_name(code), message, function=function, errno=errno or None)


def _system_reason(number: int) -> str:
    if sys.platform == "win32":
        return f"{ctypes.FormatError(number).strip()}, error {number}"
    return f"{os.strerror(number)}, {errno_codes.errorcode.get(number, str(number))}"


def refuse(function: str, message: str) -> ParameterError:
    """A ParameterError for an argument the binding refuses before any call."""
    return ParameterError(
        TQ_ERR_PARAM, status_name(TQ_ERR_PARAM), message, function=function
    )


def check(code: int, function: str) -> None:
    """Raise the exception for ``code`` unless it is 0."""
    if code != 0:
        raise error_for(code, function)
