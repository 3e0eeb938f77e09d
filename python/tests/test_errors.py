"""Failures as exceptions, opening and closing."""

import datetime
import errno
import os
import pickle
import socket
import threading

import pytest
from conftest import TRANSPORT_KEY, open_sector

from tqreader import (
    LinkError,
    LinkTimeoutError,
    ParameterError,
    PortInUseError,
    Reader,
    ReaderStatus,
    ReaderStatusError,
    TqError,
)
from tqreader import _library
from tqreader.errors import error_for
from tqreader.sim import Simulator

FF = TRANSPORT_KEY


def test_wrong_key_is_the_readers_status(reader):
    reader.card(wake=True)
    reader.load_key(2, bytes.fromhex("112233445566"))
    with pytest.raises(ReaderStatusError) as refused:
        reader.authenticate(2)
    error = refused.value
    assert (error.status, error.code, error.function) == (4, 4, "tq_authentication")
    assert error.status is ReaderStatus.AUTH_FAILED
    assert error.cause == (
        "the card refused the key, which is not this sector's key of that type (A or B)"
    )
    assert str(error) == (
        "tq_authentication: the reader answered with status 4 (ReaderStatus.AUTH_FAILED)."
        " Likely cause on this reader: the card refused the key, which is not this sector's"
        " key of that type (A or B)."
    )


def test_no_card_in_the_field():
    with Simulator(card=None) as sim, Reader.open_device(sim.path) as reader:
        with pytest.raises(ReaderStatusError) as nothing:
            reader.card()
    assert nothing.value.status == ReaderStatus.NO_CARD
    assert nothing.value.cause.startswith("no card is in the field")


def test_port_in_use_gives_the_systems_reason(sim):
    with Reader.open_device(sim.path):
        with pytest.raises(PortInUseError) as taken:
            Reader.open_device(sim.path)
    assert isinstance(taken.value, LinkError) and isinstance(taken.value, OSError)
    assert (taken.value.code, taken.value.name) == (-36, "TQ_ERR_IN_USE")
    assert taken.value.errno in (errno.EWOULDBLOCK, errno.EBUSY)
    assert "the port is in use (system: " in str(taken.value)


def test_missing_device_gives_the_systems_reason(tmp_path):
    with pytest.raises(OSError) as missing:
        Reader.open_device(tmp_path / "no-such-tty")
    assert isinstance(missing.value, LinkError)
    assert (missing.value.code, missing.value.errno) == (-32, errno.ENOENT)
    assert missing.value.strerror == "No such file or directory, ENOENT"
    assert "No such file or directory, ENOENT" in str(missing.value)


def refused_url():
    with socket.socket() as unused:  # a local TCP port that nothing listens on
        unused.bind(("127.0.0.1", 0))
        return f"socket://127.0.0.1:{unused.getsockname()[1]}"


def test_the_systems_reason_is_the_librarys_record_for_the_calling_thread(tmp_path):
    with pytest.raises(LinkError) as missing:
        Reader.open_device(tmp_path / "no-such-tty")
    enoent = (errno.ENOENT, os.strerror(errno.ENOENT))
    assert _library.last_system_error() == enoent
    assert missing.value.system_text == enoent[1]

    seen = []

    def open_elsewhere():
        with pytest.raises(LinkError):
            Reader.open_device(refused_url())
        seen.append(_library.last_system_error()[0])

    other = threading.Thread(target=open_elsewhere)
    other.start()
    other.join()
    assert seen == [errno.ECONNREFUSED]
    assert _library.last_system_error() == enoent
    copy = pickle.loads(pickle.dumps(missing.value))
    assert (copy.errno, copy.strerror, copy.system_text) == (
        errno.ENOENT,
        missing.value.strerror,
        enoent[1],
    )


@pytest.mark.parametrize("scheme", ["socket", "rfc2217"])
def test_a_server_that_refuses_gives_the_systems_reason(scheme):
    with socket.socket() as unused:  # a local TCP port that nothing listens on
        unused.bind(("127.0.0.1", 0))
        port = unused.getsockname()[1]
    with pytest.raises(OSError) as refused:
        Reader.open_device(f"{scheme}://127.0.0.1:{port}")
    assert isinstance(refused.value, LinkError)
    assert (refused.value.code, refused.value.errno) == (-32, errno.ECONNREFUSED)
    assert "(system: Connection refused, ECONNREFUSED)" in str(refused.value)


def test_a_reader_that_went_away_is_a_link_error_with_the_systems_reason():
    with Simulator() as sim, Reader.open_device(sim.path) as reader:
        reader.beep(0)
        sim.stop()
        with pytest.raises(LinkError) as gone:
            reader.beep(0)
        reader._closed = True  # the port is gone: nothing left to close
    # A pseudo-terminal whose other end closed fails every read and write with EIO.
    assert isinstance(gone.value, OSError)
    assert gone.value.code in (-64, -65)
    assert gone.value.errno == errno.EIO
    assert "(system: Input/output error, EIO)" in str(gone.value)


# Each status code's exception and the families of Python it belongs to.
FAMILIES = [
    (-16, LinkError, (OSError,)),
    (-17, LinkTimeoutError, (LinkError, TimeoutError, OSError)),
    (-32, LinkError, (OSError,)),
    (-36, PortInUseError, (LinkError, OSError)),
    (-48, ParameterError, (ValueError,)),
    (-64, LinkError, (OSError,)),
    (-65, LinkError, (OSError,)),
    (-115, LinkError, (OSError,)),
    (-49, TqError, ()),
    (-80, TqError, ()),
    (4, ReaderStatusError, ()),
]


@pytest.mark.parametrize("code, kind, families", FAMILIES)
def test_each_code_raises_in_its_family(code, kind, families):
    error = error_for(code, "tq_read", errno.EIO if code in (-17, -64) else None)
    assert type(error) is kind
    assert all(isinstance(error, family) for family in families)
    assert not isinstance(error, OSError) or error.errno == (
        errno.EIO if code in (-17, -64) else None
    )
    assert not isinstance(error, ValueError) or code == -48
    copy = pickle.loads(pickle.dumps(error))  # as multiprocessing hands it back
    assert (type(copy), str(copy), copy.errno) == (kind, str(error), error.errno)


def test_a_status_byte_without_a_name_is_told_as_a_number():
    error = error_for(0x77, "tq_read")
    assert (error.status, error.cause) == (0x77, None)
    assert str(error) == "tq_read: the reader answered with status 119."


def test_bad_arguments_are_refused_before_anything_is_sent(reader, sim):
    open_sector(reader, 1)
    refused_here = [
        lambda: reader.read_block(256),
        lambda: reader.read_block(-1),
        lambda: reader.write_block(4, b"too short"),
        lambda: reader.load_key(1, FF[:5]),
        lambda: reader.authenticate(1, key_type="C"),
        lambda: reader.set_trailer(64, FF, FF),
        lambda: reader.set_trailer(1, FF, FF, access=(0, 0, 0, 8)),
        lambda: reader.increment(5, 2**32),
        lambda: reader.eeprom_read(0, 0),
        lambda: reader.eeprom_read(40000, 1),
        lambda: reader.beep(-10),
        lambda: reader.display("12\0"),
        lambda: reader.display("1G"),
        lambda: reader.display("é"),
        lambda: reader.set_beep_time(0),
        lambda: reader.set_clock(datetime.datetime(1999, 12, 31)),
        lambda: reader.apdu(bytes(256)),
        lambda: Reader.open_device(sim.path, baud=4800),
    ]
    refused_by_library = [
        (lambda: reader.apdu(bytes.fromhex("008400")), -48),
        (lambda: reader.eeprom_read(8190, 2, absolute=True), -48),
    ]
    before = len(sim.requests())
    for call in refused_here:
        with pytest.raises(ParameterError) as refused:
            call()
        assert isinstance(refused.value, ValueError)
    for call, code in refused_by_library:
        with pytest.raises(TqError) as refused:
            call()
        assert refused.value.code == code
    reader.beep(0)  # the first request since: it must come next in the log
    assert sim.wait_for(lambda log: len(sim.requests()) > before)
    assert [line.split("-> ")[1][:4] for line in sim.requests()[before:]] == ["0x57"]


def test_with_block_closes_the_port_when_the_body_raises(sim):
    with pytest.raises(RuntimeError):
        with Reader.open_device(sim.path) as reader:
            raise RuntimeError("the body failed")
    assert reader.closed
    with pytest.raises(ValueError):
        reader.beep(0)
    with Reader.open_device(sim.path) as again:  # the port was given back
        again.beep(0)


def test_open_by_port_number_and_as_rs485_station(sim, monkeypatch):
    monkeypatch.setenv("TQ_COM3", sim.path)
    with Reader.open(2) as reader:
        assert (reader.port, reader.handle) == (2, 82)
        reader.config(0, 0)
        reader.reset(1)
        reader.card(wake=True)
    monkeypatch.setenv("TQ_COM4", sim.path)
    with Reader.open_rs485(3, 1) as reader:
        assert reader.card(wake=True).uid == bytes.fromhex("11223344")
    with Reader.open_device(sim.path, address=1) as reader:
        assert reader.address == 1
        reader.card(wake=True)


def test_an_rs232_reader_and_rs485_stations_opened_by_name_answer_in_turn():
    with Simulator(card="1k") as point, Simulator(
        card="1k:0A0B0C0D", args=["--address", "2", "--station", "5", "--card", "4k:01020304"]
    ) as bus:
        with Reader.open_device(point.path) as rs232, Reader.open_device(
            bus.path, address=5
        ) as station:
            for _ in range(3):  # each keeps its own link mode and station address
                assert rs232.card(wake=True).uid == bytes.fromhex("11223344")
                assert station.card(wake=True).uid == bytes.fromhex("01020304")
            assert (rs232.address, station.address) == (None, 5)
