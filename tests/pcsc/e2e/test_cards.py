"""Other cards behind one private pcscd: a 4K card with a 7-byte serial, a
T=1 contact card, and an empty field."""
import pytest
from smartcard.System import readers
from smartcard.scard import SCARD_STATE_EMPTY

from pcsc_harness import Pcscd, Tqsim, state_of, transmit

ATR_4K = "3B8F8001804F0CA0000003060300020000000069"
ATR_T1 = "3B880154515349 4D2D543193".replace(" ", "")


@pytest.fixture(scope="module")
def rig(folder):
    sims = [Tqsim(folder, "big", "--card", "4k:04A1B2C3D4E5F6", "--cpu", "t1").start(),
            Tqsim(folder, "empty", "--no-card", "--cpu", "none").start()]
    pcscd = Pcscd(folder, [("TQ Big", f"{sims[0].link}:baud=115200"),
                           ("TQ Empty", f"{sims[1].link}:baud=57600")]).start()
    yield sims
    pcscd.stop()
    for sim in sims:
        sim.stop()


def name_of(prefix, slot):
    return [str(r) for r in readers() if str(r).startswith(prefix) and str(r).endswith(slot)][0]


def connect(prefix, slot):
    connection = [r for r in readers() if str(r) == name_of(prefix, slot)][0].createConnection()
    connection.connect()
    return connection


def test_second_reader_of_the_driver_gets_the_next_number(rig):
    # pcscd reads the folder in no set order: either reader may be the first.
    names = sorted(str(r) for r in readers())
    assert names in (["TQ Big 00 00", "TQ Big 00 01", "TQ Empty 01 00", "TQ Empty 01 01"],
                     ["TQ Big 01 00", "TQ Big 01 01", "TQ Empty 00 00", "TQ Empty 00 01"])


def test_4k_card_with_seven_byte_serial(rig):
    connection = connect("TQ Big", "00")
    assert bytes(connection.getATR()).hex().upper() == ATR_4K
    assert transmit(connection, "FF CA 00 00 00") == ("04A1B2C3D4E5F6", "9000")
    assert transmit(connection, "FF 82 00 00 06 FFFFFFFFFFFF") == ("", "9000")
    # Blocks 128 to 143 are one sector of sixteen blocks.
    assert transmit(connection, "FF 86 00 00 05 01 00 80 60 00") == ("", "9000")
    assert transmit(connection, "FF D6 00 8E 10 " + "5A" * 16) == ("", "9000")
    assert transmit(connection, "FF B0 00 8E 10") == ("5A" * 16, "9000")
    data, sw = transmit(connection, "FF B0 00 8F 10")   # the sector's trailer
    assert sw == "9000" and data[12:20] == "FF078069"


def test_t1_contact_card(rig):
    connection = connect("TQ Big", "01")
    assert bytes(connection.getATR()).hex().upper() == ATR_T1
    data, sw = transmit(connection, "00 84 00 00 08")
    assert sw == "9000" and len(data) == 16
    # The sequence numbers move on from exchange to exchange.
    for _ in range(3):
        assert transmit(connection, "00 84 00 00 04")[1] == "9000"


def test_empty_field_and_empty_slot(rig):
    for slot in ("00", "01"):
        assert state_of(name_of("TQ Empty", slot)) & SCARD_STATE_EMPTY, slot
