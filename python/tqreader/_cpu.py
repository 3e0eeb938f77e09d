"""The contact CPU card and the bulk transfers of the card image."""

from __future__ import annotations

import ctypes

from . import _args as a
from ._base import ReaderBase

# One frame carries at most 252 data bytes: an ATR or an answer of up to 251
# bytes after its length byte. The buffers are a little larger.
CPU_ANSWER_ROOM = 256
IMAGE_SIZE = 1024
# What the reader carries to the card in one exchange; an APDU has at least a
# header and a length byte (ISO/IEC 7816-4: CLA INS P1 P2 and P3).
CPU_COMMAND_LONGEST = 251
APDU_SHORTEST = 5


class CpuFunctions(ReaderBase):
    """The ISO/IEC 7816 contact slot, and the 1024-byte card image transfers."""

    # -- contact CPU card ---------------------------------------------------

    def set_cpu(self, setting: int) -> None:
        """Pass a setting byte for the contact slot to the reader."""
        self._call("tq_setcpu", a.byte("set_cpu", "setting", setting))

    def cpu_reset(self) -> bytes:
        """Reset the contact card; return its answer to reset (ATR).

        When the ATR offers T=1 first, :meth:`apdu` frames the APDUs in T=1
        blocks until the next reset.
        """
        length = ctypes.c_uint8(0)
        atr = a.out_buffer(CPU_ANSWER_ROOM)
        self._call("tq_cpureset", ctypes.byref(length), atr)
        return bytes(atr)[: length.value]

    def apdu(self, command: bytes) -> bytes:
        """Send one APDU (5 to 251 bytes) to the contact card; return the response.

        The response ends with the status word (``90 00`` for success). Under
        T=1 the APDU may be at most 247 bytes.
        """
        command = a.data("apdu", "command", command, low=APDU_SHORTEST, high=CPU_COMMAND_LONGEST)
        return self._exchange("tq_cpuapdu", command)

    def apdu_raw(self, data: bytes) -> bytes:
        """Send bytes (at most 251) to the contact card unframed; return its answer as it comes."""
        data = a.data("apdu_raw", "data", data, high=CPU_COMMAND_LONGEST)
        return self._exchange("tq_cpuapdusource", data)

    def cpu_power_down(self) -> None:
        """Power the contact card down."""
        self._call("tq_cpudown")

    def _exchange(self, name: str, command: bytes) -> bytes:
        length = ctypes.c_uint8(0)
        response = a.out_buffer(CPU_ANSWER_ROOM)
        self._call(name, len(command), a.in_buffer(command), ctypes.byref(length), response)
        return bytes(response)[: length.value]

    # -- bulk transfers -----------------------------------------------------

    def read_image(self) -> bytes:
        """Read the 1024-byte card image that the reader gathers (command 0x96)."""
        image = a.out_buffer(IMAGE_SIZE)
        self._call("tq_read_all", image)
        return bytes(image)

    def write_image(self, image: bytes) -> None:
        """Write a 1024-byte card image through the reader (command 0x97)."""
        image = a.data("write_image", "image", image, IMAGE_SIZE)
        self._call("tq_write_all", a.in_buffer(image))

    def read_auto(self) -> bytes:
        """Collect the 1024 bytes the reader sends by itself in automatic mode.

        Nothing is sent. If nothing arrives, the call waits 700 ms per byte
        (almost 12 minutes) before it gives up.
        """
        image = a.out_buffer(IMAGE_SIZE)
        self._call("tq_read_auto", image)
        return bytes(image)

    def update(self) -> None:
        """Send the update command (0xFE)."""
        self._call("tq_update")
