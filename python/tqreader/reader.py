"""The Reader class: opening, closing and every method family."""

from __future__ import annotations

import os
import threading
import warnings
from types import TracebackType
from typing import Optional, Set, Type, Union

from . import _args as a
from ._card import CardFunctions
from ._cpu import CpuFunctions
from ._device import DeviceFunctions
from ._library import clear_errno, get_errno, lib
from ._values import ValueFunctions
from .errors import TqError, error_for, refuse

PORT_COUNT = 20  # port numbers 0 to 19: COM1 to COM20
BAUD_RATES = (9600, 19200, 28800, 38400, 57600, 115200)
# Opening failures whose system reason the library leaves in errno.
_ERRNO_CODES = (-32, -36)

# Opening may point TQ_COM<n> at a device for a moment; the environment and
# the set of port numbers this process holds change only under this lock.
_open_lock = threading.Lock()
_held_ports: Set[int] = set()


class Reader(CardFunctions, ValueFunctions, DeviceFunctions, CpuFunctions):
    """A card reader opened on a serial port.

    Open it with :meth:`open` (a port number), :meth:`open_device` (a device
    path) or :meth:`open_rs485` (a station on an RS-485 bus), and close it
    with :meth:`close` or a ``with`` block, which closes the port also when
    the block raises::

        with Reader.open_device("/dev/ttyUSB0") as reader:
            card = reader.card()
            reader.load_key(1, bytes.fromhex("FFFFFFFFFFFF"))
            reader.authenticate(1)
            print(reader.read_block(4).hex())

    Every failure raises a :class:`~tqreader.errors.TqError`; a method
    returns only when the reader did what was asked.

    Threads: the library serves its calls one at a time behind one lock of
    its own, for every reader of the process, so a Reader may be used from
    several threads without a lock in Python; each call waits its turn.
    The library's link mode (RS-232 or RS-485) and RS-485 station address
    are process-wide: the last opening decides them for every open reader.
    """

    def __init__(
        self, handle: int, port: int, path: Optional[str] = None, address: Optional[int] = None
    ) -> None:
        """Wrap a device handle; use the ``open*`` class methods instead."""
        self._handle = handle
        self._port = port
        self._path = path
        self._address = address
        self._closed = False

    # -- opening and closing -----------------------------------------------

    @classmethod
    def open(cls, port: int = 0, baud: int = 9600) -> "Reader":
        """Open the reader on port ``port`` (0 to 19: COM1 to COM20) over RS-232.

        On Linux port n is ``/dev/ttyS<n>``, or the device named by the
        environment variable ``TQ_COM<n+1>`` when it is set.

        Args:
            port: the port number.
            baud: 9600, 19200, 28800, 38400, 57600 or 115200.

        Raises:
            PortInUseError: the port is held by this or another process.
            LinkError: the port could not be opened, or the reader did not
                answer; the message gives the system's reason when there is one.
        """
        return cls._open("open", port, baud)

    @classmethod
    def open_rs485(cls, port: int, address: int, baud: int = 9600) -> "Reader":
        """Open the reader as station ``address`` (0 to 255) of an RS-485 bus on ``port``."""
        a.byte("open_rs485", "address", address)
        return cls._open("open_rs485", port, baud, address=address)

    @classmethod
    def open_device(
        cls,
        path: Union[str, "os.PathLike[str]"],
        baud: int = 9600,
        *,
        address: Optional[int] = None,
    ) -> "Reader":
        """Open the reader on a serial device path, such as ``/dev/ttyUSB0``.

        The binding takes a port number that this process does not hold and
        points its ``TQ_COM<n>`` variable at the path while the port opens.

        Args:
            path: the device.
            baud: as for :meth:`open`.
            address: open as this RS-485 station instead of over RS-232.
        """
        path = os.fspath(path)
        if not isinstance(path, str) or not path or "\0" in path:
            raise refuse("open_device", f"not a device path: {path!r}")
        if address is not None:
            a.byte("open_device", "address", address)
        return cls._open("open_device", None, baud, address=address, path=path)

    @classmethod
    def _open(
        cls,
        function: str,
        port: Optional[int],
        baud: int,
        address: Optional[int] = None,
        path: Optional[str] = None,
    ) -> "Reader":
        if baud not in BAUD_RATES:
            raise refuse(function, f"baud must be one of {BAUD_RATES}, not {baud!r}")
        name = "tq_init" if address is None else "tq_init_485"
        with _open_lock:
            if port is None:
                port = _free_port(function)
            else:
                port = a.integer(function, "port", port, 0, PORT_COUNT - 1)
            variable = f"TQ_COM{port + 1}"
            saved = os.environ.get(variable)
            try:
                if path is not None:
                    os.environ[variable] = path
                if address is not None:
                    lib.tq_set_addr(address)
                clear_errno()
                handle = getattr(lib, name)(port, baud)
                system_error = get_errno()
            finally:
                if path is not None:
                    _restore(variable, saved)
            if handle < 0:
                reason = system_error if handle in _ERRNO_CODES else None
                raise error_for(handle, name, reason)
            _held_ports.add(port)
        return cls(handle, port, path, address)

    def close(self) -> None:
        """Close the port. Closing a closed reader does nothing.

        Raises:
            LinkError: the system reported that closing failed (-35); the
                port is given up all the same.
        """
        if self._closed:
            return
        self._closed = True
        with _open_lock:
            _held_ports.discard(self._port)
        result = lib.tq_exit(self._handle)
        if result != 0:
            raise error_for(result, "tq_exit")

    def __enter__(self) -> "Reader":
        return self

    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        error: Optional[BaseException],
        trace: Optional[TracebackType],
    ) -> None:
        try:
            self.close()
        except TqError:
            if error is None:
                raise
            # The body's exception is the one the caller needs to see.

    def __del__(self) -> None:
        if getattr(self, "_closed", True):
            return
        warnings.warn(f"unclosed {self!r}", ResourceWarning, stacklevel=2)
        try:
            self.close()
        except Exception:  # nothing can be reported from a finaliser
            pass

    def __repr__(self) -> str:
        where = self._path if self._path is not None else f"port {self._port}"
        link = "RS-232" if self._address is None else f"RS-485 station {self._address}"
        state = "closed" if self._closed else f"handle {self._handle}"
        return f"<tqreader.Reader {where}, {link}, {state}>"

    # -- properties ---------------------------------------------------------

    @property
    def handle(self) -> int:
        """The library's device handle (port number + 80)."""
        return self._handle

    @property
    def port(self) -> int:
        """The port number, 0 to 19."""
        return self._port

    @property
    def path(self) -> Optional[str]:
        """The device path given to :meth:`open_device`, or None."""
        return self._path

    @property
    def address(self) -> Optional[int]:
        """The RS-485 station address, or None over RS-232."""
        return self._address

    @property
    def closed(self) -> bool:
        """True once the reader has been closed."""
        return self._closed

    # -- configuration ------------------------------------------------------

    def config(self, first: int = 0, second: int = 0) -> None:
        """Send the configuration command (0x52) with two bytes (the opening sends 0, 0)."""
        first, second = a.byte("config", "first", first), a.byte("config", "second", second)
        self._call("tq_config", first, second)

    def reset(self, value: int = 1) -> None:
        """Send the reader's reset command (0x4E) with a 16-bit value."""
        self._call("tq_reset", a.integer("reset", "value", value, 0, a.UINT16_MAX))


def _free_port(function: str) -> int:
    for port in range(PORT_COUNT):
        if port not in _held_ports:
            return port
    raise error_for(-36, function)


def _restore(variable: str, saved: Optional[str]) -> None:
    if saved is None:
        os.environ.pop(variable, None)
    else:
        os.environ[variable] = saved
