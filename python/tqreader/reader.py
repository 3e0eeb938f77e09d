"""The Reader class: opening, closing and every method family."""

from __future__ import annotations

import _thread
import os
import sys
import warnings
from types import TracebackType
from typing import Any, Optional, Type, Union

from . import _args as a
from ._base import call_library
from ._cpu import CpuFunctions
from ._device import DeviceFunctions
from ._presence import PresenceFunctions
from ._values import ValueFunctions
from .errors import TqError, refuse, wrong_type

PORT_COUNT = 20  # port numbers 0 to 19: COM1 to COM20
HANDLE_BASE = 80  # port number n has device handle n + 80
LAST_HANDLE = 1099  # tqx_open gives 100 to 1099 once 80 to 99 are taken
BAUD_RATES = (9600, 19200, 28800, 38400, 57600, 115200)

# Opening a station by port number sets the process-wide station address
# first; the two calls go together. (threading.Lock is this lock; the
# threading module itself is not needed for it.)
_open_lock = _thread.allocate_lock()


class Reader(PresenceFunctions, ValueFunctions, DeviceFunctions, CpuFunctions):
    """A card reader opened on a serial port.

    Open it with :meth:`open_device` (a device path, port name or URL, over
    RS-232 or as an RS-485 station), or by port number with :meth:`open` and
    :meth:`open_rs485`, and close it
    with :meth:`close` or a ``with`` block, which closes the port also when
    the block raises::

        with Reader.open_device("/dev/ttyUSB0") as reader:
            card = reader.card()
            reader.load_key(1, bytes.fromhex("FFFFFFFFFFFF"))
            reader.authenticate(1)
            print(reader.read_block(4).hex())

    Every failure raises a :class:`~tqreader.errors.TqError` (link failures
    as :class:`OSError`, bad values as :class:`ValueError`), an argument of
    the wrong type :class:`TypeError`; a method returns only when the reader
    did what was asked.

    Threads: the library has a lock for each port, so a Reader may be used
    from several threads without a lock in Python; calls on one reader take
    turns, and calls on different readers run at the same time (Python's
    lock is let go for every call into the library).
    A reader opened with :meth:`open_device` keeps its own link mode (RS-232
    or RS-485) and station address. For readers opened by port number they
    are process-wide: the last :meth:`open` or :meth:`open_rs485` decides
    them for every reader opened that way.
    """

    def __init__(
        self, handle: int, name: Optional[str] = None, address: Optional[int] = None
    ) -> None:
        """Wrap a device handle; use the ``open*`` class methods instead."""
        f = "Reader"
        self._handle = a.integer(f, "handle", handle, HANDLE_BASE, LAST_HANDLE)
        if name is not None and not isinstance(name, str):
            raise wrong_type(f, "name", "a str or None", name)
        self._name = name
        self._address = None if address is None else a.byte(f, "address", address)
        self._closed = False
        self._card_type: Optional[int] = None

    # -- opening and closing -----------------------------------------------

    @classmethod
    def open_device(
        cls,
        name: Union[str, "os.PathLike[str]", None] = None,
        baud: int = 9600,
        *,
        address: Optional[int] = None,
        **deprecated: Any,
    ) -> "Reader":
        """Open the reader by its name: a device path, a Windows port or a URL.

        ``name`` is a device path (``/dev/ttyUSB0``, a ``tqsim`` pseudo-terminal),
        a Windows port name (``COM3``, ``\\\\.\\COM12``) or a URL of a serial
        device server (``rfc2217://HOST:PORT``, ``socket://HOST:PORT``, PORT 1
        to 65535). No environment variable is read or set. The reader keeps
        its own link mode and RS-485 station address, so readers opened this
        way can be used side by side, over RS-232 and on RS-485 buses.

        Args:
            name: the device or URL (``path`` before, which is still taken
                with a DeprecationWarning).
            baud: as for :meth:`open`.
            address: open as this RS-485 station (0 to 255) instead of over RS-232.

        Raises:
            PortInUseError: the port is held by this or another process.
            LinkError: the port could not be opened (``errno`` holds the
                system's reason: EINVAL for a malformed URL, EPROTONOSUPPORT
                for a scheme the library does not know, their Winsock codes
                on Windows), or the reader did not answer.
            ParameterError: an empty name or one with a NUL, a baud rate or
                address out of range; TypeError for a name that is not a str
                or path.
        """
        f = "open_device"
        if deprecated:
            name = _renamed_path(name, deprecated)
        text = _device_name(f, name)
        baud = _baud(f, baud)
        encoded = _encoded_name(f, text)
        if address is None:
            handle = call_library("tqx_open", encoded, baud)
        else:
            address = a.byte(f, "address", address)
            handle = call_library("tqx_open_485", encoded, baud, address)
        return cls(handle, text, address)

    @classmethod
    def open(cls, port: int = 0, baud: int = 9600) -> "Reader":
        """Open the reader on port number ``port`` (0 to 19: COM1 to COM20) over RS-232.

        On Linux port n is ``/dev/ttyS<n>``, or the device that the
        environment variable ``TQ_COM<n+1>`` names when the program set it;
        :meth:`open_device` opens a device by its name instead.

        Args:
            port: the port number.
            baud: 9600, 19200, 28800, 38400, 57600 or 115200.

        Raises:
            PortInUseError: the port is held by this or another process.
            LinkError: the port could not be opened (``errno`` holds the
                system's reason), or the reader did not answer.
        """
        port = a.integer("open", "port", port, 0, PORT_COUNT - 1)
        return cls(call_library("tq_init", port, _baud("open", baud)))

    @classmethod
    def open_rs485(cls, port: int, address: int, baud: int = 9600) -> "Reader":
        """Open the reader as station ``address`` (0 to 255) of an RS-485 bus on ``port``.

        The library's RS-485 station address and link mode for port numbers
        are process-wide: the last :meth:`open` or :meth:`open_rs485`
        decides them for every reader opened by port number.
        """
        f = "open_rs485"
        port = a.integer(f, "port", port, 0, PORT_COUNT - 1)
        address, baud = a.byte(f, "address", address), _baud(f, baud)
        with _open_lock:
            call_library("tq_set_addr", address)
            return cls(call_library("tq_init_485", port, baud), address=address)

    def close(self) -> None:
        """Close the port. Closing a closed reader does nothing.

        Raises:
            LinkError: the system reported that closing failed (-35); the
                port is given up all the same.
        """
        if self._closed:
            return
        self._closed = True
        call_library("tq_exit", self._handle)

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
        where = self._name if self._name is not None else f"port {self.port}"
        link = "RS-232" if self._address is None else f"RS-485 station {self._address}"
        state = "closed" if self._closed else f"handle {self._handle}"
        return f"<tqreader.Reader {where}, {link}, {state}>"

    # -- properties ---------------------------------------------------------

    @property
    def handle(self) -> int:
        """The library's device handle: 80 to 99, or from 100 on once those are taken."""
        return self._handle

    @property
    def port(self) -> Optional[int]:
        """The port number behind the handle, 0 to 19 (handle - 80), or None for a
        handle from 100 on, which no port number names."""
        number = self._handle - HANDLE_BASE
        return number if 0 <= number < 20 else None

    @property
    def name(self) -> Optional[str]:
        """The device path or URL given to :meth:`open_device`, or None."""
        return self._name

    @property
    def path(self) -> Optional[str]:
        """The name given to :meth:`open_device`, or None (the older name of :attr:`name`)."""
        return self._name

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


def _baud(function: str, baud: int) -> int:
    baud = a.integer(function, "baud", baud, 0, a.INT32_MAX)
    if baud not in BAUD_RATES:
        raise refuse(function, f"baud must be one of {BAUD_RATES}, not {baud}")
    return baud


def _renamed_path(name: Any, deprecated: Any) -> Any:
    """``name``, or the deprecated keyword ``path`` that it replaces."""
    unknown = set(deprecated) - {"path"}
    if unknown:
        raise TypeError(f"open_device() got an unexpected keyword argument {unknown.pop()!r}")
    if name is not None:
        raise TypeError("open_device() takes name or path, not both")
    warnings.warn(
        "open_device(path=...) is deprecated: use open_device(name=...)", DeprecationWarning, 3
    )
    return deprecated["path"]


def _encoded_name(function: str, text: str) -> bytes:
    """The name as the library's ``const char*`` takes it.

    On Windows the library opens the port with ``CreateFileA``, which reads
    the name in the ANSI code page; elsewhere a name is the file system's bytes.
    """
    if sys.platform != "win32":
        return os.fsencode(text)
    try:
        return text.encode("mbcs", "strict")
    except UnicodeEncodeError:
        raise refuse(function, f"{text!r} cannot be written in the ANSI code page") from None


def _device_name(function: str, name: Any) -> str:
    """A device path or URL as text, checked as far as a C string needs."""
    if not isinstance(name, (str, os.PathLike)):
        raise wrong_type(function, "name", "a str or a path", name)
    text = os.fspath(name)
    if not isinstance(text, str):
        raise wrong_type(function, "name", "a str or a path of str", text)
    if not text or "\0" in text:
        raise refuse(function, f"not a device name: {text!r}")
    # A URL is the library's to read: it alone knows its schemes.
    return text
