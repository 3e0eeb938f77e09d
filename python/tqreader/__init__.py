"""tqreader: the serial card reader from Python, over the C library libtqreader.

::

    from tqreader import Reader

    with Reader.open_device("/dev/ttyUSB0") as reader:
        card = reader.wait_for_card()  # polls ten times a second until a card answers
        reader.load_key(1, bytes.fromhex("FFFFFFFFFFFF"))
        reader.authenticate(1)
        print(card.uid.hex(), reader.read_block(4).hex())

The library is found through ``TQREADER_LIBRARY`` (its path), then beside
this package, then by the system's loader. Every failure is an exception
from :mod:`tqreader.errors` (in Python's families: a link failure is an
OSError, a time-out a TimeoutError, a bad value a ValueError, a wrong type a
TypeError). :mod:`tqreader.sim` runs the simulated reader.
"""

from ._card import Card
from ._reader_status import ReaderStatus
from ._status import status_meaning, status_name
from ._values import BlockRead, ValueChange
from .des import des
from .errors import (
    LinkError,
    LinkTimeoutError,
    ParameterError,
    PortInUseError,
    ReaderStatusError,
    TqError,
    ValueBlockError,
)
from .reader import Reader

__version__ = "0.1.0"

__all__ = [
    "BlockRead",
    "Card",
    "LinkError",
    "LinkTimeoutError",
    "ParameterError",
    "PortInUseError",
    "Reader",
    "ReaderStatus",
    "ReaderStatusError",
    "TqError",
    "ValueBlockError",
    "ValueChange",
    "des",
    "status_meaning",
    "status_name",
]
