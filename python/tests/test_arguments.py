"""Every method's arguments, checked against a stand-in library.

Nothing here needs a reader: a wrong type or a value out of range must be
refused before anything reaches the library, and what does reach it must fit
the C prototype (no number cut to its width, no null pointer).
"""

import datetime
import inspect

import pytest
from fake_library import FakeLibrary

from tqreader import Card, ParameterError, Reader, TqError, _library, des

SERIAL = 0x44332211
KEY = bytes(6)
B16, B64 = bytes(16), bytes(64)
WHEN = datetime.datetime(2024, 3, 15, 14, 30)

# One call of every method that takes its arguments well.
VALID = {
    "request": (),
    "anticollision": (1, 0, 0),
    "select": (SERIAL, 1),
    "halt": (),
    "card": (),
    "wait_for_card": (0.0,),
    "wait_for_removal": (0.0,),
    "load_key": (1, KEY, "B"),
    "authenticate": (1, "A"),
    "read_block": (4,),
    "write_block": (4, B16),
    "read_unit": (1,),
    "write_unit": (1, B64),
    "check_write": (SERIAL, 4, B16, 0),
    "set_trailer": (1, KEY, KEY, (0, 0, 0, 1), 0x69),
    "init_value": (5, -5),
    "read_value": (5,),
    "increment": (5, 1),
    "decrement": (5, 1),
    "restore": (5,),
    "transfer": (6,),
    "init_value16": (1,),
    "read_value16": (),
    "decrement16": (1,),
    "hl_authenticate": (SERIAL, 1, "A", 0),
    "hl_read": (SERIAL, 4, 0),
    "hl_write": (SERIAL, 4, B16, 0),
    "hl_init_value": (SERIAL, 1, 5, 0),
    "hl_increment": (SERIAL, 1, 5, 0),
    "hl_decrement": (SERIAL, 1, 5, 0),
    "eeprom_read": (0, 4),
    "eeprom_write": (0, b"ab"),
    "change_address": (1,),
    "set_display_mode": (1,),
    "set_brightness": (1,),
    "set_control_mode": (1,),
    "beep": (10,),
    "light": (True,),
    "display": ("12.34",),
    "display_codes": (1, b"\x01"),
    "clock_bytes": (),
    "set_clock_bytes": (bytes.fromhex("24031514300005"),),
    "clock": (),
    "set_clock": (WHEN,),
    "status": (),
    "set_control_bit": (1,),
    "clear_control_bit": (1,),
    "set_beep_time": (5,),
    "set_auto_flag": (1,),
    "set_cpu": (0,),
    "cpu_reset": (),
    "apdu": (bytes.fromhex("0084000008"),),
    "apdu_raw": (bytes.fromhex("0084000008"),),
    "cpu_power_down": (),
    "read_image": (),
    "write_image": (bytes(1024),),
    "read_auto": (),
    "update": (),
    "config": (0, 0),
    "reset": (1,),
}
# Keyword arguments that only switch.
SWITCHES = [
    ("request", "wake"),
    ("card", "wake"),
    ("wait_for_card", "wake"),
    ("eeprom_read", "absolute"),
    ("eeprom_write", "absolute"),
]

# What each kind of argument must not be given instead.
WRONG_TYPES = {
    int: [True, False, 4.0, "4", None, b"\x04"],
    float: [True, "1", b"1", [1]],
    bytes: ["00" * 16, None, 16, [0] * 16],
    str: [b"A", None, 65],
    bool: ["off", "", 0, 1, None],
    tuple: ["0001", 1, None],
    datetime.datetime: ["x", datetime.date(2024, 3, 15), 1710513000],
}

# Values of the right type that are out of range, with the reason.
OUT_OF_RANGE = [
    ("read_block", (256,)),
    ("read_block", (-1,)),
    ("write_block", (4, bytes(15))),
    ("write_unit", (1, bytes(65))),
    ("load_key", (1, bytes(7))),
    ("load_key", (1, KEY, "C")),
    ("authenticate", (1, "AB")),
    ("set_trailer", (64, KEY, KEY)),
    ("set_trailer", (1, KEY, KEY, (0, 0, 0, 8))),
    ("set_trailer", (1, KEY, KEY, (0, 0, 1))),
    ("set_trailer", (1, KEY, KEY, (0, 0, 0, 1), 256)),
    ("anticollision", (3,)),
    ("select", (2**32,)),
    ("init_value", (5, 2**32)),
    ("init_value", (5, -(2**31) - 1)),
    ("increment", (5, -1)),
    ("decrement", (5, 2**32)),
    ("init_value16", (65536,)),
    ("decrement16", (-1,)),
    ("hl_init_value", (SERIAL, 64, 5)),
    ("hl_increment", (SERIAL, 1, 2**32)),
    ("hl_decrement", (SERIAL, 1, 5, 256)),
    ("eeprom_read", (0, 0)),
    ("eeprom_read", (40000, 1)),
    ("eeprom_write", (0, b"")),
    ("beep", (-10,)),
    ("beep", (655360,)),
    ("display", ("12\0",)),
    ("display", ("GHI",)),
    ("display", ("é",)),
    ("display", (".1",)),
    ("display", ("1" * 17,)),
    ("display_codes", (1, bytes(256))),
    ("set_clock", (datetime.datetime(1999, 12, 31),)),
    ("set_clock_bytes", (bytes(6),)),
    ("set_beep_time", (0,)),
    ("apdu", (bytes(256),)),
    ("config", (0, 256)),
    ("reset", (65536,)),
    ("wait_for_card", (-1,)),
    ("wait_for_card", (float("nan"),)),
    ("wait_for_removal", (1,), {"interval": 0}),
]


@pytest.fixture
def fake(monkeypatch):
    library = FakeLibrary()
    monkeypatch.setattr(_library, "lib", library)
    return library


@pytest.fixture
def reader(fake):
    opened = Reader(80)
    yield opened
    opened.close()


def public_methods():
    return sorted(
        name
        for name, member in inspect.getmembers(Reader)
        if not name.startswith("_")
        and inspect.isfunction(member)
        and name not in ("close", "open", "open_device", "open_rs485")
    )


def test_the_table_holds_every_method():
    assert sorted(VALID) == public_methods()


@pytest.mark.parametrize("method", sorted(VALID))
def test_good_arguments_reach_the_library_whole(reader, fake, method):
    getattr(reader, method)(*VALID[method])
    assert fake.calls  # and the stand-in found every argument fitting its C type


def wrong_type_cases():
    for method, args in sorted(VALID.items()):
        for position, good in enumerate(args):
            for wrong in WRONG_TYPES[type(good)]:
                changed = args[:position] + (wrong,) + args[position + 1 :]
                yield pytest.param(method, changed, {}, id=f"{method}-{position}-{wrong!r}")
    for method, keyword in SWITCHES:
        for wrong in WRONG_TYPES[bool]:
            yield pytest.param(
                method, VALID[method], {keyword: wrong}, id=f"{method}-{keyword}-{wrong!r}"
            )


@pytest.mark.parametrize("method, args, kwargs", wrong_type_cases())
def test_wrong_types_raise_type_error_before_any_call(reader, fake, method, args, kwargs):
    with pytest.raises(TypeError):
        getattr(reader, method)(*args, **kwargs)
    assert fake.calls == []


@pytest.mark.parametrize(
    "method, args, kwargs",
    [
        pytest.param(method, args, more[0] if more else {}, id=f"{method}{args!r}")
        for method, args, *more in OUT_OF_RANGE
    ],
)
def test_values_out_of_range_raise_parameter_error_before_any_call(
    reader, fake, method, args, kwargs
):
    with pytest.raises(ParameterError) as refused:
        getattr(reader, method)(*args, **kwargs)
    assert isinstance(refused.value, ValueError)
    assert (refused.value.code, refused.value.name) == (-48, "TQ_ERR_PARAM")
    assert fake.calls == []


@pytest.mark.parametrize(
    "name, error",
    [
        ("", ParameterError),
        ("/dev/tty\0S0", ParameterError),
        (b"/dev/ttyS0", TypeError),
        (3, TypeError),
        (None, TypeError),
    ],
)
def test_device_names_are_checked_before_any_call(fake, name, error):
    with pytest.raises(error):
        Reader.open_device(name)
    assert fake.calls == []


@pytest.mark.parametrize(
    "opening",
    [
        lambda: Reader.open_device("/dev/ttyS0", baud=4800),
        lambda: Reader.open_device("/dev/ttyS0", baud=True),
        lambda: Reader.open_device("/dev/ttyS0", baud=9600.0),
        lambda: Reader.open_device("/dev/ttyS0", address=256),
        lambda: Reader.open_device("/dev/ttyS0", address=True),
        lambda: Reader.open(20),
        lambda: Reader.open(True),
        lambda: Reader.open_rs485(0, -1),
    ],
)
def test_opening_arguments_are_checked_before_any_call(fake, opening):
    with pytest.raises((TypeError, ParameterError)):
        opening()
    assert fake.calls == []


@pytest.mark.parametrize(
    "name, call",
    [
        ("socket://[::1]:4000", ("tqx_open", (b"socket://[::1]:4000", 9600))),
        (
            "RFC2217://gate-3.example:65535",
            ("tqx_open", (b"RFC2217://gate-3.example:65535", 9600)),
        ),
        ("/dev/ttyUSB0", ("tqx_open", (b"/dev/ttyUSB0", 9600))),
        # The library alone reads a URL: a malformed one, or one of a scheme
        # it does not know, is its to refuse.
        ("socket://localhost:0", ("tqx_open", (b"socket://localhost:0", 9600))),
        ("RFC2217://host", ("tqx_open", (b"RFC2217://host", 9600))),
        ("rfc2271://x:1", ("tqx_open", (b"rfc2271://x:1", 9600))),
    ],
)
def test_a_device_opens_by_its_name_through_the_extension(fake, name, call):
    with Reader.open_device(name) as reader:
        assert reader.name == name
    assert fake.calls[0] == call
    assert fake.calls[-1] == ("tq_exit", (80,))


def test_an_rs485_station_opens_by_name_with_its_address(fake):
    Reader.open_device("/dev/ttyUSB0", 19200, address=7).close()
    assert fake.calls[0] == ("tqx_open_485", (b"/dev/ttyUSB0", 19200, 7))


def test_values_are_signed_as_the_card_computes_them(reader, fake):
    reader.init_value(5, 0xFFFFFFFF)  # the bits of -1, as tqtool takes them
    reader.init_value(5, -(2**31))
    assert [args[2] for name, args in fake.calls] == [0xFFFFFFFF, 0x80000000]


def test_deprecated_names_still_work(reader, fake):
    with pytest.warns(DeprecationWarning):
        reader.request(all=True)
    with pytest.warns(DeprecationWarning):
        reader.card(all=True)
    assert [args[1] for name, args in fake.calls if name == "tq_request"] == [1, 1]
    with pytest.warns(DeprecationWarning):
        assert Card(serial=1, card_type=4, uid=b"\1\0\0\0").type == 4
    with pytest.raises(TypeError):
        reader.card(every=True)
    with pytest.warns(DeprecationWarning):
        Reader.open_device(path="/dev/ttyUSB0").close()
    assert ("tqx_open", (b"/dev/ttyUSB0", 9600)) in fake.calls


def test_des_decrypt_is_a_switch(fake):
    with pytest.raises(TypeError):
        des(bytes(8), bytes(8), decrypt="yes")
    assert fake.calls == []


def test_library_results_that_are_not_success_are_exceptions(reader, monkeypatch):
    class Refusing(FakeLibrary):
        def __getattr__(self, name):
            function = super().__getattr__(name)
            return (lambda *args: -49) if name == "tq_high_disp" else function

    monkeypatch.setattr(_library, "lib", Refusing())
    with pytest.raises(TqError) as refused:
        reader.display_codes(1, b"\x01")
    assert (refused.value.code, refused.value.name) == (-49, "TQ_ERR_CHECK")
