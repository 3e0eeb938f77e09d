"""The reader itself: EEPROM, stored settings, buzzer, light, display, clock, switches."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, Optional

from . import _args as a
from ._base import ReaderBase
from ._clock import CLOCK_SIZE, clock_bytes, clock_datetime
from .errors import refuse, wrong_type

if TYPE_CHECKING:
    import datetime

BEEP_UNIT_MS = 10
# tq_get_status copies as many bytes as the reader sends, at most one frame's data.
STATUS_ROOM = 252
# What the display takes: hex digits, each followed by at most one point that
# lights it (a second point puts it out again), at most 16 characters.
DISPLAY_CHARACTERS = frozenset("0123456789ABCDEFabcdef.")
DISPLAY_LONGEST = 16
# Display positions 1 to 8; codes from a position on must end by position 8.
DISPLAY_POSITIONS = 8
# A transfer's absolute addresses run from 0 to 8190 (address + count at most
# 8191); user address u is absolute address u + 400.
EEPROM_END = 8191
USER_AREA = 400


class DeviceFunctions(ReaderBase):
    """The reader's own peripherals and settings."""

    # -- EEPROM and stored settings ----------------------------------------

    def eeprom_read(self, address: int, count: int, *, absolute: bool = False) -> bytes:
        """Read ``count`` bytes of the reader's EEPROM.

        Args:
            address: in the user area, where 0 is EEPROM address 400; with
                ``absolute=True`` an EEPROM address.
            count: 1 or more; address + count may reach 8191 (absolute).
        """
        f = "eeprom_read"
        absolute = a.switch(f, "absolute", absolute)
        address = _eeprom_address(f, address, absolute)
        count = a.integer(f, "count", count, 1, a.INT16_MAX)
        _eeprom_span(f, address, count, absolute)
        data = a.out_buffer(count)
        self._call("srd_alleeprom" if absolute else "tq_srd_eeprom", address, count, data)
        return bytes(data)

    def eeprom_write(self, address: int, data: bytes, *, absolute: bool = False) -> None:
        """Write bytes to the reader's EEPROM (addresses as in :meth:`eeprom_read`).

        A transfer of more than 40 bytes goes in several frames; when one
        fails, the ones before it stay written.
        """
        f = "eeprom_write"
        absolute = a.switch(f, "absolute", absolute)
        address = _eeprom_address(f, address, absolute)
        data = a.data(f, "data", data, low=1, high=a.INT16_MAX)
        _eeprom_span(f, address, len(data), absolute)
        name = "swr_alleeprom" if absolute else "tq_swr_eeprom"
        self._call(name, address, len(data), a.in_buffer(data))

    def change_address(self, address: int) -> None:
        """Store a new RS-485 station address in the reader's EEPROM.

        The binding keeps addressing the old station until the reader is
        opened again with the new address.
        """
        self._call("tq_change_addr", a.byte("change_address", "address", address))

    def set_display_mode(self, mode: int) -> None:
        """Store the display mode byte (EEPROM address 392)."""
        self._call("tq_disp_mode", a.byte("set_display_mode", "mode", mode))

    def set_brightness(self, level: int) -> None:
        """Store the display brightness byte (EEPROM address 393)."""
        self._call("tq_setbright", a.byte("set_brightness", "level", level))

    def set_control_mode(self, mode: int) -> None:
        """Store the control mode byte (EEPROM address 394)."""
        self._call("tq_ctl_mode", a.byte("set_control_mode", "mode", mode))

    # -- buzzer, light, display --------------------------------------------

    def beep(self, ms: int) -> None:
        """Sound the buzzer for ``ms`` milliseconds and return when it ends.

        The reader counts in steps of 10 ms; ``ms`` is rounded up to one.
        """
        ms = a.integer("beep", "ms", ms, 0, a.UINT16_MAX * BEEP_UNIT_MS)
        self._call("tq_beep", -(-ms // BEEP_UNIT_MS))

    def light(self, on: bool) -> None:
        """Switch the reader's light on (True) or off (False); nothing else is taken."""
        self._call("tq_light", 1 if a.switch("light", "on", on) else 0)

    def display(self, text: str) -> None:
        """Show up to eight hex digits with decimal points, right-aligned ("12.34").

        Raises:
            ParameterError: a character other than 0-9, A-F (either case) and
                ".", a leading ".", or more than 16 characters; nothing is sent.
        """
        if not isinstance(text, str):
            raise wrong_type("display", "text", "a str", text)
        wrong = sorted(set(text) - DISPLAY_CHARACTERS)
        if wrong:
            raise refuse(
                "display",
                f"text holds {''.join(wrong)!r}, which the display cannot show"
                " (it shows 0-9, A-F and points)",
            )
        if text.startswith("."):
            raise refuse(
                "display", f"a point lights the digit before it, and {text!r} starts with one"
            )
        if len(text) > DISPLAY_LONGEST:
            raise refuse(
                "display", f"text must be at most {DISPLAY_LONGEST} characters, not {len(text)}"
            )
        # The library upper-cases the text in place: it gets a copy.
        self._call("tq_disp_str", ctypes.create_string_buffer(text.encode("ascii")))

    def display_codes(self, position: int, codes: bytes) -> None:
        """Put raw display codes at positions ``position`` (1 to 8) onward.

        A code 0 to 15 shows a hex digit; bit 7 lights its decimal point. The
        codes end at position 8 at the latest: at most ``9 - position`` of them.
        """
        f = "display_codes"
        position = a.integer(f, "position", position, 1, DISPLAY_POSITIONS)
        codes = a.data(f, "codes", codes, high=DISPLAY_POSITIONS + 1 - position)
        self._call("tq_high_disp", position, len(codes), a.in_buffer(codes))

    # -- clock --------------------------------------------------------------

    def clock_bytes(self) -> bytes:
        """The reader's seven raw clock bytes (YY MM DD hh mm ss weekday, BCD)."""
        raw = a.out_buffer(CLOCK_SIZE)
        self._call("tq_gettime", raw)
        return bytes(raw)

    def set_clock_bytes(self, raw: bytes) -> None:
        """Set the reader's clock from seven raw bytes, sent unchanged."""
        raw = a.data("set_clock_bytes", "raw", raw, CLOCK_SIZE)
        self._call("tq_settime", a.in_buffer(raw))

    def clock(self) -> datetime.datetime:
        """The reader's clock as a naive datetime.

        Raises:
            ValueError: the clock bytes are not a date (see :meth:`clock_bytes`).
        """
        return clock_datetime(self.clock_bytes())

    def set_clock(self, when: Optional[datetime.datetime] = None) -> None:
        """Set the reader's clock to ``when`` (default: now, local time).

        ``when`` is a :class:`datetime.datetime`, whose own wall-clock fields
        are set (a time zone is not converted). The weekday is computed; the
        years 2000 to 2099 can be held.
        """
        import datetime  # only the clock's calls need it

        when = datetime.datetime.now() if when is None else when
        if not isinstance(when, datetime.datetime):
            raise wrong_type("set_clock", "when", "a datetime.datetime", when)
        try:
            raw = clock_bytes(when)
        except ValueError as error:
            raise refuse("set_clock", str(error)) from None
        self._call("tq_settime", a.in_buffer(raw))

    # -- status and run-time switches --------------------------------------

    def status(self) -> bytes:
        """The reader's status bytes.

        The library copies as many bytes as the reader sends without saying
        how many, so the status is read twice, into buffers filled with 00
        and FF: a byte the reader sent cannot match both fillings.
        """
        zeros = a.out_buffer(STATUS_ROOM)
        ones = (ctypes.c_uint8 * STATUS_ROOM)(*([0xFF] * STATUS_ROOM))
        self._call("tq_get_status", zeros)
        self._call("tq_get_status", ones)
        length = 0
        for i in range(STATUS_ROOM):
            if zeros[i] != 0x00 or ones[i] != 0xFF:
                length = i + 1
        return bytes(zeros)[:length]

    def set_control_bit(self, bit: int) -> None:
        """Set one of the reader's control bits."""
        self._call("tq_set_control_bit", a.byte("set_control_bit", "bit", bit))

    def clear_control_bit(self, bit: int) -> None:
        """Clear one of the reader's control bits."""
        self._call("tq_clr_control_bit", a.byte("clear_control_bit", "bit", bit))

    def set_beep_time(self, time: int) -> None:
        """Set the reader's own beep time setting (1 to 255)."""
        self._call("tq_setbptime", a.integer("set_beep_time", "time", time, 1, a.UINT8_MAX))

    def set_auto_flag(self, flag: int) -> None:
        """Set the flag of the reader's automatic mode (see ``read_auto``)."""
        self._call("tq_set_autoflag", a.byte("set_auto_flag", "flag", flag))


def _eeprom_address(function: str, address: int, absolute: bool) -> int:
    """An EEPROM address in the user area (-400 on) or, ``absolute``, from 0."""
    first = 0 if absolute else -USER_AREA
    return a.integer(function, "address", address, first, first + EEPROM_END - 1)


def _eeprom_span(function: str, address: int, count: int, absolute: bool) -> None:
    """Refuse a transfer that would run past the EEPROM's last address."""
    end = address + count + (0 if absolute else USER_AREA)
    if end > EEPROM_END:
        where = "absolute address" if absolute else "user address"
        raise refuse(
            function,
            f"{count} bytes from {where} {address} run past the EEPROM's end"
            f" (absolute address + count at most {EEPROM_END})",
        )
