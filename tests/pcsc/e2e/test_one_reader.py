"""One reader with a 1K card and a T=0 card behind a private pcscd: names,
ATRs, every storage command with its data and status word, values, contact
APDUs, card removal and insertion, and the other PC/SC clients."""
import subprocess
import time

import pytest
from smartcard.Exceptions import CardConnectionException
from smartcard.System import readers
from smartcard.scard import SCARD_STATE_EMPTY, SCARD_STATE_PRESENT

from pcsc_harness import Pcscd, Tqsim, transmit, wait_state

NAME = "TQ Serial Reader"
POLL_MS = 400
ATR_1K = "3B8F8001804F0CA000000306030001000000006A"
ATR_T0 = "3B690000545153494D2D543D30"


@pytest.fixture(scope="module")
def rig(folder):
    sim = Tqsim(folder, "sim0", "--card", "1k:11223344", "--cpu", "t0").start()
    pcscd = Pcscd(folder, [(NAME, f"{sim.link}:baud=115200:poll={POLL_MS}")]).start()
    yield sim, pcscd
    pcscd.stop()
    sim.stop()


def connect(index):
    connection = [r for r in readers() if str(r).startswith(NAME)][index].createConnection()
    connection.connect()
    return connection


def test_reader_names(rig):
    names = [str(r) for r in readers()]
    assert names == [f"{NAME} 00 00", f"{NAME} 00 01"]


def test_atrs_of_both_slots(rig):
    assert bytes(connect(0).getATR()).hex().upper() == ATR_1K
    assert bytes(connect(1).getATR()).hex().upper() == ATR_T0


# (APDU, data, status word), run in order on one connection.
STORAGE_STEPS = [
    ("FF CA 00 00 00", "11223344", "9000"),
    ("FF CA 00 00 02", "", "6C04"),
    ("FF CA 01 00 00", "", "6A81"),
    ("FF 82 00 00 06 FFFFFFFFFFFF", "", "9000"),
    ("FF 82 00 01 06 A0A1A2A3A4A5", "", "9000"),
    ("FF 82 20 00 06 FFFFFFFFFFFF", "", "6987"),
    ("FF 82 00 20 06 FFFFFFFFFFFF", "", "6988"),
    ("FF 86 00 00 05 01 00 04 60 05", "", "6988"),   # key slot 5 is empty
    ("FF 86 00 00 05 01 00 04 60 01", "", "6300"),   # wrong key
    ("FF B0 00 04 10", "", "6982"),                  # the failed authentication left none
    ("FF 86 00 00 05 01 00 04 60 00", "", "9000"),
    ("FF D6 00 04 10 48656C6C6F2C2050432F534321000000", "", "9000"),
    ("FF B0 00 04 10", "48656C6C6F2C2050432F534321000000", "9000"),
    ("FF B0 00 04 08", "", "6C10"),
    ("FF B0 00 08 10", "", "6982"),                  # sector 2 not authenticated
    ("FF 88 00 08 60 00", "", "9000"),
    ("FF B0 00 08 10", "00" * 16, "9000"),
    # values in sector 1: store 100, +50 (part 3 form), -30 (compatible form) -> 120
    ("FF 86 00 00 05 01 00 05 60 00", "", "9000"),
    ("FF D7 00 05 05 00 00000064", "", "9000"),
    ("FF C2 00 03 0B A0 09 80 01 05 81 04 32000000", "", "9000"),
    ("FF D7 00 05 05 02 0000001E", "", "9000"),
    ("FF B1 00 05 04", "00000078", "9000"),
    ("FF B0 00 05 10", "78000000" "87FFFFFF" "78000000" "05FA05FA", "9000"),
    ("FF C2 00 03 0B A1 09 80 01 05 81 04 14000000", "", "9000"),
    ("FF D7 00 05 02 03 06", "", "9000"),            # restore 5, transfer into 6
    ("FF B1 00 06 04", "00000064", "9000"),
    ("FF B1 00 04 04", "", "6981"),                  # block 4 holds text, not a value
    ("FF 00 00 00 00", "", "6D00"),
    ("00 A4 04 00 00", "", "6E00"),
]


def test_storage_commands(rig):
    connection = connect(0)
    for apdu, data, sw in STORAGE_STEPS:
        assert transmit(connection, apdu) == (data, sw), apdu


def test_contact_t0_apdus(rig):
    connection = connect(1)
    data, sw = transmit(connection, "00 84 00 00 08")   # GET CHALLENGE
    assert sw == "9000" and len(data) == 16
    # SELECT as case 4: the Le goes, the card answers 61 xx, GET RESPONSE fetches it.
    data, sw = transmit(connection, "00 A4 00 00 02 0001 00")
    assert sw[:2] in ("61", "90"), sw


def test_remove_and_insert_events(rig):
    sim, _ = rig
    name = f"{NAME} 00 00"
    bound = 2 * POLL_MS / 1000 + 0.5  # two poll periods, and pcscd's own poll turn
    assert wait_state(name, SCARD_STATE_PRESENT, 5)
    sim.control("remove")
    started = time.monotonic()
    assert wait_state(name, SCARD_STATE_EMPTY, bound), "removal not reported"
    removal = time.monotonic() - started
    sim.control("insert 1k:A1B2C3D4")
    started = time.monotonic()
    assert wait_state(name, SCARD_STATE_PRESENT, bound), "insertion not reported"
    insertion = time.monotonic() - started
    print(f"removal seen after {removal:.2f} s, insertion after {insertion:.2f} s")
    assert transmit(connect(0), "FF CA 00 00 00") == ("A1B2C3D4", "9000")


def test_apdu_after_removal_fails_cleanly(rig):
    sim, _ = rig
    connection = connect(0)
    assert transmit(connection, "FF CA 00 00 00")[1] == "9000"
    sim.control("remove")
    # The card is held, so the field is not polled: the next command finds it gone.
    assert transmit(connection, "FF B0 00 04 10") == ("", "6400")
    assert wait_state(f"{NAME} 00 00", SCARD_STATE_EMPTY, 3)
    with pytest.raises(CardConnectionException):
        transmit(connection, "FF CA 00 00 00")
    sim.control("insert 1k:11223344")
    assert wait_state(f"{NAME} 00 00", SCARD_STATE_PRESENT, 3)


def test_other_clients(rig):
    listing = subprocess.run(["pcsc_scan", "-r"], capture_output=True, text=True, timeout=20)
    assert f"{NAME} 00 00" in listing.stdout and f"{NAME} 00 01" in listing.stdout
    tool = subprocess.run(["opensc-tool", "--list-readers"], capture_output=True, text=True,
                          timeout=20)
    assert f"{NAME} 00 00" in tool.stdout
    uid = subprocess.run(["opensc-tool", "--reader", "0", "--send-apdu", "FFCA000000"],
                         capture_output=True, text=True, timeout=20)
    assert "11 22 33 44" in uid.stdout and "SW1=0x90, SW2=0x00" in uid.stdout, uid.stdout
    script = ("FF 82 00 00 06 FF FF FF FF FF FF\n"
              "FF 86 00 00 05 01 00 08 60 00\n"
              "FF B0 00 08 10\n")
    scriptor = subprocess.run(["scriptor", "-r", f"{NAME} 00 00"], input=script,
                              capture_output=True, text=True, timeout=20)
    assert scriptor.stdout.count(": 90 00") >= 3 or scriptor.stdout.count("90 00") >= 3, \
        scriptor.stdout
