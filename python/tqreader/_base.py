"""What every family of reader methods shares: the handle and the call."""

from __future__ import annotations

from typing import Any

from . import _library
from .errors import ERRNO_CODES, error_for


def call_library(name: str, *args: Any) -> int:
    """Call the library function ``name``; return a result of 0 or more, raise for the rest.

    The system's reason that the library keeps for this thread behind a
    failure of the port (errno; the Win32 code on Windows) goes into the
    exception. No argument may be None: ctypes would pass it as a null pointer.
    """
    if any(arg is None for arg in args):
        raise TypeError(f"{name}: the binding passed no value where the library needs one")
    result = int(getattr(_library.lib, name)(*args))
    if result >= 0:
        return result
    if result not in ERRNO_CODES:
        raise error_for(result, name)
    system_error, system_text = _library.last_system_error()
    raise error_for(result, name, system_error, system_text)


class ReaderBase:
    """An open device handle and the call of a library function on it."""

    _handle: int
    _closed: bool

    def _call(self, name: str, *args: Any) -> None:
        """Call the library function ``name`` with the handle first.

        Raises the status code's exception unless the result is 0.
        """
        result = call_library(name, self._device(name), *args)
        if result != 0:
            raise error_for(result, name)

    def _device(self, name: str) -> int:
        if self._closed:
            raise ValueError(f"{name}: the reader is closed")
        return self._handle
