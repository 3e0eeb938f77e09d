"""Contactless card families on the simulated reader's factory-fresh 1K card."""

import pytest
from conftest import TRANSPORT_KEY, open_sector

from tqreader import (
    BlockRead,
    Card,
    Reader,
    ReaderStatus,
    ReaderStatusError,
    TqError,
    ValueBlockError,
    ValueChange,
)
from tqreader.sim import Simulator

# The simulated card: serial bytes 11 22 33 44 in the order the reader sends them.
SERIAL = 0x44332211
CLASSIC_1K, CLASSIC_4K = 0x0004, 0x0002


def test_card_is_found_in_one_call_and_step_by_step(reader):
    uid = bytes.fromhex("11223344")
    assert reader.card() == Card(serial=SERIAL, card_type=CLASSIC_1K, uid=uid)
    reader.halt()
    with pytest.raises(ReaderStatusError) as no_answer:
        reader.card()  # a halted card answers only a wake-up request
    assert no_answer.value.status == ReaderStatus.NO_CARD == 1
    assert reader.request(wake=True) == CLASSIC_1K
    assert reader.anticollision() == SERIAL
    assert reader.select(SERIAL) == 0x08  # the select answer of a Mifare Classic 1K


def test_double_size_serial_is_completed_at_the_second_level():
    with Simulator(card="4k:04A1B2C3D4E5F6") as sim, Reader.open_device(sim.path) as reader:
        card = reader.card()
    uid = bytes.fromhex("04A1B2C3D4E5F6")
    assert card == Card(serial=0xF6E5D4C3, card_type=CLASSIC_4K, uid=uid)


def test_blocks_and_units_read_back_what_was_written(reader):
    card = open_sector(reader, 1)
    reader.write_block(4, b"Hello, Python!  ")
    assert reader.read_block(4) == b"Hello, Python!  "
    trailer = TRANSPORT_KEY + bytes.fromhex("FF078069") + TRANSPORT_KEY
    reader.write_unit(1, bytes(range(48)) + trailer)
    unit = reader.read_unit(1)
    assert unit[:48] == bytes(range(48))
    assert unit[54:58] == bytes.fromhex("FF078069")
    reader.check_write(card.serial, 6, b"\x5a" * 16)
    assert reader.read_block(6) == b"\x5a" * 16


def test_trailer_takes_new_keys_and_access_codes(reader):
    key_a, key_b = bytes.fromhex("A0A1A2A3A4A5"), bytes.fromhex("B0B1B2B3B4B5")
    open_sector(reader, 3)
    # Codes 0, 0, 0, 3: data blocks open to both keys, key B writes the trailer.
    reader.set_trailer(3, key_a, key_b, access=(0, 0, 0, 3), user_byte=0x69)
    with pytest.raises(ReaderStatusError):
        open_sector(reader, 3)  # the old key no longer opens the sector
    open_sector(reader, 3, key_a)
    assert reader.read_block(15)[6:10] == bytes.fromhex("7F078869")


def test_value_blocks(reader):
    open_sector(reader, 2)
    reader.init_value(9, 100)
    assert reader.read_block(9) == bytes.fromhex("640000009BFFFFFF6400000009F609F6")
    reader.increment(9, 50)
    reader.decrement(9, 30)
    assert reader.read_value(9) == 120
    reader.restore(9)
    reader.transfer(10)
    assert reader.read_value(10) == 120
    open_sector(reader, 1)
    reader.init_value16(300)
    assert reader.read_block(4) == bytes.fromhex("2C01D3FE") + b"\xff" * 12
    assert reader.read_value16() == 300


# A value is a signed 32-bit number, as the card computes with it and tqtool
# shows it: (value given, bytes 0-3 of the block, value read back).
SIGNED_VALUES = [
    (-5, "FBFFFFFF", -5),
    (-1, "FFFFFFFF", -1),
    (0xFFFFFFFF, "FFFFFFFF", -1),
    (-(2**31), "00000080", -(2**31)),
    (2**31 - 1, "FFFFFF7F", 2**31 - 1),
]


@pytest.mark.parametrize("given, stored, read", SIGNED_VALUES)
def test_values_are_signed(reader, given, stored, read):
    open_sector(reader, 2)
    reader.init_value(8, given)
    assert reader.read_block(8)[:4] == bytes.fromhex(stored)
    assert reader.read_value(8) == read


def test_signed_values_in_the_combined_operations(reader):
    serial = reader.card().serial
    reader.hl_authenticate(serial, 6)
    reader.hl_init_value(serial, 6, -10)
    assert reader.hl_increment(serial, 6, 3) == ValueChange(-7, serial)
    assert reader.hl_increment(serial, 6, 7) == ValueChange(0, serial)


# Blocks that are not value blocks, and the check of the block's redundancy
# that each one fails (the library's own reading accepts the first three).
NOT_VALUE_BLOCKS = [
    ("00" * 16, "bytes 4-7 are the inverse of bytes 0-3"),
    ("64000000" "00000000" "64000000" "09F609F6", "bytes 4-7 are the inverse of bytes 0-3"),
    ("64000000" "9BFFFFFF" "64000000" "09090909", "byte 13 is the inverse of byte 12"),
    ("64000000" "9BFFFFFF" "65000000" "09F609F6", "bytes 0-3 equal bytes 8-11"),
    ("64000000" "9BFFFFFF" "64000000" "09F608F6", "byte 14 equals byte 12"),
]


@pytest.mark.parametrize("content, failing", NOT_VALUE_BLOCKS)
def test_read_value_refuses_a_block_that_is_not_a_value_block(reader, content, failing):
    open_sector(reader, 2)
    reader.write_block(10, bytes.fromhex(content))
    with pytest.raises(ValueBlockError) as refused:
        reader.read_value(10)
    assert (refused.value.code, refused.value.name) == (-49, "TQ_ERR_CHECK")
    assert f'the check "{failing}" fails' in str(refused.value)


def test_combined_operations_name_the_card_by_serial(reader):
    serial = reader.card().serial
    reader.hl_authenticate(serial, 5)
    assert reader.hl_init_value(serial, 5, 100) == serial
    assert reader.hl_increment(serial, 5, 25) == ValueChange(125, serial)
    assert reader.hl_decrement(serial, 5, 125) == ValueChange(0, serial)
    with pytest.raises(TqError) as too_much:
        reader.hl_decrement(serial, 5, 1)
    assert (too_much.value.code, too_much.value.name) == (-80, "TQ_ERR_VALUE_LOW")
    assert reader.hl_write(serial, 22, b"Q" * 16) == serial
    assert reader.hl_read(serial, 22) == BlockRead(b"Q" * 16, serial)


def test_a_card_with_16_bit_values_is_read_in_its_own_format():
    with Simulator(card="value16") as sim, Reader.open_device(sim.path) as reader:
        assert reader.card().card_type == 0x0010
        open_sector(reader, 1)
        reader.init_value(4, 300)  # the library writes the 16-bit format of block 4
        assert reader.read_block(4) == bytes.fromhex("2C01D3FE") + b"\xff" * 12
        assert reader.read_value(4) == 300
        reader.init_value(9, 70000)  # the block is not used, the value cut to 16 bits
        assert reader.read_value(9) == 70000 - 65536
