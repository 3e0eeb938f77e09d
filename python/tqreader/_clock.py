"""The reader's clock bytes and Python datetimes.

The clock is seven bytes of packed decimal digits: year (2000 + YY), month,
day, hours, minutes, seconds and weekday (1 = Monday to 7 = Sunday).
"""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    import datetime

CLOCK_SIZE = 7
FIRST_YEAR, LAST_YEAR = 2000, 2099


def _to_bcd(value: int) -> int:
    return (value // 10) << 4 | value % 10


def _from_bcd(byte: int) -> int:
    high, low = byte >> 4, byte & 0x0F
    if high > 9 or low > 9:
        raise ValueError(f"{byte:02X} is not two decimal digits")
    return high * 10 + low


def clock_bytes(when: datetime.datetime) -> bytes:
    """The seven clock bytes for ``when`` (its own wall-clock fields)."""
    if not FIRST_YEAR <= when.year <= LAST_YEAR:
        raise ValueError(f"the reader's clock holds the years {FIRST_YEAR} to {LAST_YEAR}")
    fields = (
        when.year - FIRST_YEAR,
        when.month,
        when.day,
        when.hour,
        when.minute,
        when.second,
        when.isoweekday(),
    )
    return bytes(_to_bcd(field) for field in fields)


def clock_datetime(raw: bytes) -> datetime.datetime:
    """The datetime the seven clock bytes hold; ValueError when not a date."""
    import datetime  # only the clock's calls need it
    try:
        year, month, day, hour, minute, second = (_from_bcd(b) for b in raw[:6])
        return datetime.datetime(FIRST_YEAR + year, month, day, hour, minute, second)
    except ValueError as error:
        raise ValueError(
            f"the reader's clock bytes {raw.hex(' ').upper()} are not a date: {error}"
        ) from None
