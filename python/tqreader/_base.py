"""What every family of reader methods shares: the handle and the call."""

from __future__ import annotations

from typing import Any

from ._library import lib
from .errors import check


class ReaderBase:
    """An open device handle and the call of a library function on it."""

    _handle: int
    _closed: bool

    def _call(self, name: str, *args: Any) -> None:
        """Call the library function ``name`` with the handle first.

        Raises the status code's exception unless the result is 0.
        """
        check(getattr(lib, name)(self._device(name), *args), name)

    def _device(self, name: str) -> int:
        if self._closed:
            raise ValueError(f"{name}: the reader is closed")
        return self._handle
