"""The reader's own families, the contact card, the card image and DES."""

import datetime

import pytest

from tqreader import ParameterError, Reader, ReaderStatusError, des
from tqreader.sim import Simulator

GET_CHALLENGE = bytes.fromhex("0084000008")


def test_eeprom_and_stored_settings(reader):
    data = bytes(range(100))
    reader.eeprom_write(10, data)  # frames of 40, 40 and 20 bytes
    assert reader.eeprom_read(10, 100) == data
    assert reader.eeprom_read(410, 100, absolute=True) == data  # user address 0 is 400
    reader.set_display_mode(1)
    reader.set_brightness(5)
    reader.set_control_mode(2)
    assert reader.eeprom_read(392, 3, absolute=True) == bytes([1, 5, 2])
    reader.change_address(7)
    assert reader.eeprom_read(3, 1, absolute=True) == bytes([7])
    reader.change_address(1)


def test_buzzer_light_and_display(reader, sim):
    reader.beep(20)
    reader.light(True)
    reader.light(False)
    reader.display("c0.ffee")  # lower case: the library upper-cases its own copy
    reader.display_codes(1, bytes([1, 2, 0x83]))
    assert sim.wait_for(lambda log: any("03 06 0C 80 0F 0F 0E 0E" in line for line in log))
    assert sim.wait_for(lambda log: any("01 03 01 02 83" in line for line in log))


def test_clock(reader):
    when = datetime.datetime(2024, 3, 15, 14, 30, 0)
    reader.set_clock(when)
    assert reader.clock_bytes()[:5] == bytes.fromhex("2403151430")
    assert reader.clock_bytes()[6] == 5  # 15 March 2024 was a Friday
    assert datetime.timedelta(0) <= reader.clock() - when < datetime.timedelta(seconds=10)
    reader.set_clock_bytes(bytes.fromhex("99123123500004"))
    assert reader.clock_bytes()[:5] == bytes.fromhex("9912312350")


def test_status_and_switches(reader):
    reader.set_control_bit(3)
    reader.set_beep_time(5)
    reader.set_auto_flag(1)
    # The simulated reader's status: control bits, beep time, auto flag, presence.
    assert reader.status()[:3] == bytes([0x08, 5, 1])
    reader.clear_control_bit(3)
    reader.set_auto_flag(0)
    assert reader.status()[:3] == bytes([0x00, 5, 0])


@pytest.mark.parametrize("cpu", ["t0", "t1"])
def test_contact_card(cpu):
    with Simulator(cpu=cpu) as sim, Reader.open_device(sim.path) as reader:
        reader.set_cpu(0)
        assert reader.cpu_reset()[:1] == b"\x3b"
        answer = reader.apdu(GET_CHALLENGE)
        assert len(answer) == 10 and answer[-2:] == b"\x90\x00"
        if cpu == "t0":
            assert reader.apdu_raw(GET_CHALLENGE)[-2:] == b"\x90\x00"
        reader.cpu_power_down()
        with pytest.raises(ReaderStatusError):
            reader.apdu(GET_CHALLENGE)


def test_card_image(reader):
    image = reader.read_image()
    assert len(image) == 1024 and image[:4] == bytes.fromhex("11223344")
    changed = image[:16] + b"\xa5" * 16 + image[32:]
    reader.write_image(changed)
    assert reader.read_image() == changed
    reader.update()


def test_des_known_answer():
    key, plain = bytes.fromhex("133457799BBCDFF1"), bytes.fromhex("0123456789ABCDEF")
    cipher = bytes.fromhex("85E813540F0AB405")
    assert des(key, plain) == cipher
    assert des(key, cipher, decrypt=True) == plain
    with pytest.raises(ParameterError):
        des(key[:7], plain)
