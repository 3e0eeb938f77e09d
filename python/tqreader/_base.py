"""What every family of reader methods shares: the handle and the call."""

from __future__ import annotations

from typing import Any, Optional

from . import _library
from .errors import ERRNO_CODES, error_for


def call_library(name: str, *args: Any) -> int:
    """Call the library function ``name``; return a result of 0 or more, raise for the rest.

    The system's reason that the library leaves behind a failure of the port
    (errno; GetLastError on Windows) goes into the exception. No argument
    may be None: ctypes would pass it as a null pointer.
    """
    if any(arg is None for arg in args):
        raise TypeError(f"{name}: the binding passed no value where the library needs one")
    _library.clear_errno()
    result = int(getattr(_library.lib, name)(*args))
    if result >= 0:
        return result
    system_error: Optional[int] = _library.get_errno() if result in ERRNO_CODES else None
    raise error_for(result, name, system_error)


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
