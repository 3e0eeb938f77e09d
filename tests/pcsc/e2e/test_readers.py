"""Readers that come and go, and readers on other lines: a reader killed and
restarted, a healthy reader beside one that stopped, one over RFC 2217
through ser2net, an RS-485 station, and an RS-232 reader beside an RS-485
one in one pcscd."""
import subprocess
import time

import pytest
from smartcard.System import readers
from smartcard.scard import SCARD_STATE_PRESENT, SCARD_STATE_UNAVAILABLE

from pcsc_harness import BUILD, Pcscd, Ser2net, Tqsim, timed_transmits, transmit, wait_state


def connect(name):
    connection = [r for r in readers() if str(r) == name][0].createConnection()
    connection.connect()
    return connection


def library_opens_by_name():
    symbols = subprocess.run(["nm", "-D", "--defined-only", f"{BUILD}/libtqreader.so"],
                             capture_output=True, text=True).stdout
    return " tqx_open_485" in symbols


@pytest.fixture
def started(folder):
    """Starts components and stops them, last first, after the test."""
    running = []

    def start(component):
        running.append(component)
        return component.start()
    yield start
    for component in reversed(running):
        component.stop()


def test_reader_killed_and_restarted(folder, started):
    sim = started(Tqsim(folder, "flaky", "--card", "1k:CAFEF00D"))
    started(Pcscd(folder, [("TQ Flaky", f"{sim.link}:baud=115200")]))
    name = "TQ Flaky 00 00"
    assert wait_state(name, SCARD_STATE_PRESENT, 3)
    sim.stop()
    assert wait_state(name, SCARD_STATE_UNAVAILABLE, 3), "a dead reader is not reported"
    sim.start()
    # A reader plugged back in is seen within five seconds, whatever its back-off.
    assert wait_state(name, SCARD_STATE_PRESENT, 5), "the reader did not come back in 5 s"
    assert transmit(connect(name), "FF CA 00 00 00") == ("CAFEF00D", "9000")


# Stopped: long enough for the other reader's calls to run into two link time-outs (its
# poll, then a try to reopen it). Killed: its calls fail at once, a few polls are enough.
@pytest.mark.parametrize("how,seconds", [("stopped", 10.0), ("killed", 4.0)])
def test_healthy_reader_beside_one_that_stopped(folder, started, how, seconds):
    """pcscd calls the driver's readers side by side: APDUs on a healthy reader keep
    flowing while the other reader's calls wait out their link time-outs (stopped: its
    line stays open and nothing answers) or fail at once (killed: its line is gone)."""
    healthy = started(Tqsim(folder, f"healthy_{how}", "--card", "1k:600D600D"))
    other = started(Tqsim(folder, f"other_{how}", "--card", "1k:0BAD0BAD"))
    started(Pcscd(folder, [("TQ Healthy", f"{healthy.link}:baud=115200"),
                           ("TQ Other", f"{other.link}:baud=115200")], debug=False))
    healthy_name = [str(r) for r in readers()
                    if str(r).startswith("TQ Healthy") and str(r).endswith(" 00")][0]
    other_name = [str(r) for r in readers()
                  if str(r).startswith("TQ Other") and str(r).endswith(" 00")][0]
    connection = connect(healthy_name)
    assert transmit(connection, "FF 82 00 00 06 FFFFFFFFFFFF") == ("", "9000")
    assert transmit(connection, "FF 86 00 00 05 01 00 04 60 00") == ("", "9000")
    if how == "stopped":
        other.pause()
    else:
        other.stop()
    times, other_words = timed_transmits(connection, "FF B0 00 04 10", seconds)
    assert not other_words
    assert wait_state(other_name, SCARD_STATE_UNAVAILABLE, 10), "the other reader is not gone"
    if how == "stopped":
        other.resume()  # so that pcscd's shutdown does not wait out its time-outs
    # Generous against the machine's load, and well short of a link time-out (seconds):
    # the exact figure is bench/pcsc_bench.py's.
    assert max(times) < 2.5, (f"longest APDU {max(times):.3f} s of {len(times)}; "
                              f"the healthy reader waited for the other one")


def test_reader_over_rfc2217(folder, started):
    if not Ser2net.program():
        pytest.skip("ser2net is not installed")
    sim = started(Tqsim(folder, "far", "--card", "1k:0BADCAFE"))
    net = started(Ser2net(folder, sim.link))
    started(Pcscd(folder, [("TQ Far", f"{net.url()}:baud=115200")]))
    connection = connect("TQ Far 00 00")
    assert transmit(connection, "FF CA 00 00 00") == ("0BADCAFE", "9000")
    assert transmit(connection, "FF 82 00 00 06 FFFFFFFFFFFF") == ("", "9000")
    assert transmit(connection, "FF 86 00 00 05 01 00 01 60 00") == ("", "9000")
    assert transmit(connection, "FF B0 00 01 10") == ("00" * 16, "9000")


def test_rs485_station(folder, started):
    sim = started(Tqsim(folder, "bus", "--address", "5", "--card", "1k:05050505"))
    started(Pcscd(folder, [("TQ Station", f"{sim.link}:rs485=5")]))
    assert transmit(connect("TQ Station 00 00"), "FF CA 00 00 00") == ("05050505", "9000")


def test_rs232_reader_beside_an_rs485_station(folder, started):
    if not library_opens_by_name():
        pytest.skip("the library does not open by name yet (tqx_open_485)")
    plain = started(Tqsim(folder, "plain", "--card", "1k:23232323"))
    bus = started(Tqsim(folder, "bus2", "--address", "7", "--card", "1k:48548548"))
    started(Pcscd(folder, [("TQ Plain", f"{plain.link}:baud=115200"),
                           ("TQ Bus", f"{bus.link}:rs485=7")]))
    plain_name = [str(r) for r in readers() if str(r).startswith("TQ Plain")][0]
    bus_name = [str(r) for r in readers() if str(r).startswith("TQ Bus")][0]
    assert transmit(connect(plain_name), "FF CA 00 00 00") == ("23232323", "9000")
    assert transmit(connect(bus_name), "FF CA 00 00 00") == ("48548548", "9000")


def test_line_economy(folder, started):
    """No request reaches the field while an application holds the card, and an idle
    reader polls each slot no more than its poll period allows."""
    sim = started(Tqsim(folder, "counted", "--verbose", "--card", "1k:11223344", "--cpu", "t0"))
    started(Pcscd(folder, [("TQ Counted", f"{sim.link}:baud=115200:poll=400")], debug=False))

    def exchanges(during):
        with open(sim.log_path) as log:
            before = len(log.readlines())
        time.sleep(during)
        with open(sim.log_path) as log:
            lines = log.readlines()[before:]
        return [line for line in lines if " -> " in line]

    connection = connect("TQ Counted 00 00")
    assert transmit(connection, "FF CA 00 00 00")[1] == "9000"
    held = exchanges(3.0)
    assert not [line for line in held if "request" in line], held
    connection.disconnect()
    time.sleep(1.0)  # pcscd powers an unused card down
    idle = exchanges(4.0)
    requests = [line for line in idle if "request" in line]
    resets = [line for line in idle if "cpureset" in line]
    assert requests, "the idle reader is not polled at all"
    # One request per 400 ms period, one contact probe per five periods, and a turn of slack.
    assert len(requests) <= 4.0 / 0.4 + 1, idle
    assert len(resets) <= 4.0 / 2.0 + 1, idle
