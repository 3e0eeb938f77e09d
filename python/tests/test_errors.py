"""Failures as exceptions, opening and closing."""

import datetime
import errno

import pytest
from conftest import TRANSPORT_KEY, open_sector

from tqreader import (
    LinkError,
    ParameterError,
    PortInUseError,
    Reader,
    ReaderStatusError,
    TqError,
)
from tqreader.sim import Simulator

FF = TRANSPORT_KEY


def test_wrong_key_is_the_readers_status(reader):
    reader.card(all=True)
    reader.load_key(2, bytes.fromhex("112233445566"))
    with pytest.raises(ReaderStatusError) as refused:
        reader.authenticate(2)
    error = refused.value
    assert (error.status, error.code, error.name) == (4, 4, "TQ_READER_STATUS")
    assert str(error) == (
        "tq_authentication: the reader answered with a non-zero status (TQ_READER_STATUS, 4)"
    )


def test_no_card_in_the_field():
    with Simulator(card=None) as sim, Reader.open_device(sim.path) as reader:
        with pytest.raises(ReaderStatusError) as nothing:
            reader.card()
    assert nothing.value.status == 1


def test_port_in_use_gives_the_systems_reason(sim):
    with Reader.open_device(sim.path):
        with pytest.raises(PortInUseError) as taken:
            Reader.open_device(sim.path)
    assert isinstance(taken.value, LinkError)
    assert (taken.value.code, taken.value.name) == (-36, "TQ_ERR_IN_USE")
    assert taken.value.errno in (errno.EWOULDBLOCK, errno.EBUSY)
    assert "the port is in use (system: " in str(taken.value)


def test_missing_device_gives_the_systems_reason(tmp_path):
    with pytest.raises(LinkError) as missing:
        Reader.open_device(tmp_path / "no-such-tty")
    assert (missing.value.code, missing.value.errno) == (-32, errno.ENOENT)
    assert "No such file or directory, ENOENT" in str(missing.value)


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
        lambda: reader.set_beep_time(0),
        lambda: reader.set_clock(datetime.datetime(1999, 12, 31)),
        lambda: reader.apdu(bytes(256)),
        lambda: Reader.open_device(sim.path, baud=4800),
    ]
    refused_by_library = [
        (lambda: reader.apdu(bytes.fromhex("008400")), -48),
        (lambda: reader.eeprom_read(8190, 2, absolute=True), -48),
        (lambda: reader.display("1G"), -49),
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
        reader.card(all=True)
    monkeypatch.setenv("TQ_COM4", sim.path)
    with Reader.open_rs485(3, 1) as reader:
        assert reader.card(all=True).uid == bytes.fromhex("11223344")
    with Reader.open_device(sim.path, address=1) as reader:
        assert reader.address == 1
        reader.card(all=True)
