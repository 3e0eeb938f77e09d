"""The edges of each range the header documents, on both sides, against a
stand-in library: the last good value reaches the library whole, the first
bad one is refused before any call.

The numbers are the header's (tqreader.h): EEPROM transfers end by absolute
address 8191 and user address u is absolute u + 400; display positions 1 to
8 with position + count at most 9; APDUs of 5 to 251 bytes, raw commands of
0 to 251; device handles 80 to 1099. The waits' bounds are the binding's
own (docs/python.md): a timeout of at most a day, a poll every 0.01 s to 60 s.
"""

import pytest
from fake_library import FakeLibrary

from tqreader import Card, ParameterError, Reader, _library, _presence

B16 = bytes(16)


@pytest.fixture
def fake(monkeypatch):
    library = FakeLibrary()
    monkeypatch.setattr(_library, "lib", library)
    # The waits' clock: a virtual one that sleeping moves on.
    now = [0.0]
    monkeypatch.setattr(_presence, "monotonic", lambda: now[0])
    monkeypatch.setattr(_presence, "sleep", lambda seconds: now.__setitem__(0, now[0] + seconds))
    return library


@pytest.fixture
def reader(fake):
    opened = Reader(80)
    yield opened
    opened.close()


EDGES = [
    # (method, args, kwargs, taken)
    ("eeprom_read", (-400, 1), {}, True),  # absolute address 0
    ("eeprom_read", (-401, 1), {}, False),
    ("eeprom_read", (7790, 1), {}, True),  # absolute 8190, the last
    ("eeprom_read", (7791, 1), {}, False),
    ("eeprom_read", (0, 7791), {}, True),  # absolute 400 + 7791 = 8191
    ("eeprom_read", (0, 7792), {}, False),
    ("eeprom_read", (0, 8191), {"absolute": True}, True),
    ("eeprom_read", (0, 8192), {"absolute": True}, False),
    ("eeprom_read", (8190, 1), {"absolute": True}, True),
    ("eeprom_read", (8190, 2), {"absolute": True}, False),
    ("eeprom_read", (-1, 1), {"absolute": True}, False),
    ("eeprom_write", (7789, b"ab"), {}, True),
    ("eeprom_write", (7790, b"ab"), {}, False),
    ("eeprom_write", (8189, b"ab"), {"absolute": True}, True),
    ("eeprom_write", (8190, b"ab"), {"absolute": True}, False),
    ("display_codes", (1, bytes(8)), {}, True),
    ("display_codes", (1, bytes(9)), {}, False),
    ("display_codes", (8, b"\x01"), {}, True),
    ("display_codes", (8, b"\x01\x02"), {}, False),
    ("display_codes", (0, b"\x01"), {}, False),
    ("display_codes", (9, b"\x01"), {}, False),
    ("apdu", (bytes(5),), {}, True),
    ("apdu", (bytes(4),), {}, False),
    ("apdu", (bytes(251),), {}, True),
    ("apdu", (bytes(252),), {}, False),
    ("apdu_raw", (b"",), {}, True),
    ("apdu_raw", (bytes(251),), {}, True),
    ("apdu_raw", (bytes(252),), {}, False),
    ("beep", (655350,), {}, True),  # 65535 steps of 10 ms
    ("beep", (655351,), {}, False),
    ("wait_for_card", (86400,), {}, True),
    ("wait_for_card", (86400.001,), {}, False),
    ("wait_for_card", (float("inf"),), {}, False),
    ("wait_for_card", (1,), {"interval": 60}, True),
    ("wait_for_card", (1,), {"interval": 60.001}, False),
    ("wait_for_card", (1,), {"interval": 0.01}, True),
    ("wait_for_card", (1,), {"interval": 0.009}, False),
    ("wait_for_removal", (86400.001,), {}, False),
    ("wait_for_removal", (1,), {"interval": float("inf")}, False),
]


@pytest.mark.parametrize(
    "method, args, kwargs, taken",
    [pytest.param(*edge, id=f"{edge[0]}{edge[1]!r:.40}{edge[2] or ''}") for edge in EDGES],
)
def test_range_edges(reader, fake, method, args, kwargs, taken):
    if taken:
        getattr(reader, method)(*args, **kwargs)
        assert fake.calls  # whole: the stand-in checked each argument's C type
    else:
        with pytest.raises(ParameterError):
            getattr(reader, method)(*args, **kwargs)
        assert fake.calls == []


@pytest.mark.parametrize(
    "arguments, error",
    [
        ((80,), None),
        ((1099,), None),
        ((79,), ParameterError),
        ((1100,), ParameterError),
        ((2**63,), ParameterError),
        ((80.0,), TypeError),
        ((True,), TypeError),
        ((80, b"/dev/ttyS0"), TypeError),
        ((80, None, 256), ParameterError),
        ((80, None, True), TypeError),
    ],
)
def test_a_wrapped_handle_is_checked(fake, arguments, error):
    if error is None:
        wrapped = Reader(*arguments)
        assert wrapped.handle == arguments[0]
        wrapped.close()
    else:
        with pytest.raises(error):
            Reader(*arguments)
    # Only the good handles are closed; a refused one was never the caller's.
    assert fake.calls == ([("tq_exit", arguments)] if error is None else [])


@pytest.mark.parametrize(
    "fields, error",
    [
        ((0xFFFFFFFF, 0xFFFF, bytes(4)), None),
        ((1, 4, bytes(7)), None),
        ((1, 4, bytes(10)), None),
        ((2**32, 4, bytes(4)), ParameterError),
        ((-1, 4, bytes(4)), ParameterError),
        ((1, 0x10000, bytes(4)), ParameterError),
        ((1, 4, bytes(5)), ParameterError),
        ((1, 4, "11223344"), TypeError),
        ((1.0, 4, bytes(4)), TypeError),
        ((None, 4, bytes(4)), TypeError),
    ],
)
def test_a_card_is_made_of_good_fields_only(fields, error):
    if error is None:
        assert Card(*fields).uid == fields[2]
    else:
        with pytest.raises(error):
            Card(*fields)
