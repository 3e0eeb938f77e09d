#!/usr/bin/python3
"""A block read through pcscd beside the same library call made directly, on
the same simulated reader in the same run; and a healthy reader's block
reads through pcscd while a second reader of the same driver answers, then
while it is stopped.

Direct: tq_read through ctypes on the built libtqreader (after tqx_open, key
load and authentication). Through pcscd: FF B0 00 04 10 with pyscard to a
private pcscd that loads the built driver, whose one library call per APDU
is the same tq_read. Both sides pay Python's call overhead. The ratio is
through-pcscd over direct, each the median of several rounds.

Beside a stopped reader: two simulated readers behind one pcscd; FF B0 on
the first for SECONDS while the second answers (the baseline of the run),
then for SECONDS after the second's tqsim is stopped (SIGSTOP: its line
stays open and nothing answers, so each of its calls waits out the link's
time-out). The healthy reader's p50, p99 and longest APDU of both phases;
the target is the longest beside the stopped reader.

  TQ_BUILD=build bench/pcsc_bench.py [ROUNDS] [READS_PER_ROUND] [SECONDS]
"""
import ctypes
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "pcsc", "e2e"))
import pcsc_harness  # noqa: E402
from pcsc_harness import Pcscd, Tqsim, timed_transmits, transmit, wait_state  # noqa: E402

BAUD = 115200
# The longest APDU of a healthy reader beside a stopped one: well under a link time-out.
MOST_BESIDE_STOPPED = 1.0


def direct_rounds(link, rounds, reads):
    library = ctypes.CDLL(os.path.join(pcsc_harness.BUILD, "libtqreader.so"))
    dev = library.tqx_open(link.encode(), BAUD)
    assert dev >= 0, f"tqx_open gave {dev}"
    try:
        serial = ctypes.c_uint32()
        assert library.tq_card(dev, 1, ctypes.byref(serial)) == 0
        key = (ctypes.c_uint8 * 6)(*([0xFF] * 6))
        assert library.tq_load_key(dev, 0, 1, key) == 0
        assert library.tq_authentication(dev, 0, 1) == 0
        block = (ctypes.c_uint8 * 16)()
        times = []
        for _ in range(rounds):
            start = time.perf_counter()
            for _ in range(reads):
                assert library.tq_read(dev, 4, block) == 0
            times.append((time.perf_counter() - start) / reads)
        return times
    finally:
        library.tq_exit(dev)


def authenticated(reader_name):
    """A connection to the reader's contactless card, with block 4's sector authenticated."""
    from smartcard.System import readers
    connection = [r for r in readers() if str(r) == reader_name][0].createConnection()
    connection.connect()
    assert transmit(connection, "FF 82 00 00 06 FFFFFFFFFFFF")[1] == "9000"
    assert transmit(connection, "FF 86 00 00 05 01 00 04 60 00")[1] == "9000"
    return connection


def rounds_through_pcscd(rounds, reads):
    connection = authenticated("TQ Bench 00 00")
    apdu = list(bytes.fromhex("FFB0000410"))
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(reads):
            _, sw1, _ = connection.transmit(apdu)
            assert sw1 == 0x90
        times.append((time.perf_counter() - start) / reads)
    connection.disconnect()
    return times


def pcscd_rounds(folder, link, rounds, reads):
    pcscd = Pcscd(folder, [("TQ Bench", f"{link}:baud={BAUD}")], debug=False).start()
    try:
        # The connection is gone when pcscd stops: pyscard releases its context then.
        return rounds_through_pcscd(rounds, reads)
    finally:
        pcscd.stop()


def reads_beside(other, seconds):
    from smartcard.System import readers
    from smartcard.scard import SCARD_STATE_UNAVAILABLE
    names = [str(r) for r in readers() if str(r).endswith(" 00")]
    connection = authenticated([n for n in names if n.startswith("TQ Healthy")][0])
    answering, words = timed_transmits(connection, "FF B0 00 04 10", seconds)
    other.pause()
    try:
        stopped, more_words = timed_transmits(connection, "FF B0 00 04 10", seconds)
        # The stop took: pcscd reports the other reader gone.
        assert wait_state([n for n in names if n.startswith("TQ Other")][0],
                          SCARD_STATE_UNAVAILABLE, 5)
    finally:
        # Answering again, so that pcscd's shutdown does not wait out its time-outs.
        other.resume()
    assert not words + more_words, words + more_words
    connection.disconnect()
    return answering, stopped


def beside_stopped(folder, seconds):
    """The healthy reader's APDU times while the other answers, then while it is stopped."""
    healthy = Tqsim(folder, "healthy").start()
    other = Tqsim(folder, "other").start()
    pcscd = None
    try:
        pcscd = Pcscd(folder, [("TQ Healthy", f"{healthy.link}:baud={BAUD}"),
                               ("TQ Other", f"{other.link}:baud={BAUD}")], debug=False).start()
        return reads_beside(other, seconds)
    finally:
        if pcscd:
            pcscd.stop()
        other.stop()
        healthy.stop()


def p99(times):
    return statistics.quantiles(times, n=100)[98]


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    reads = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        sim = Tqsim(folder, "bench").start()
        try:
            direct = statistics.median(direct_rounds(sim.link, rounds, reads))
            through = statistics.median(pcscd_rounds(folder, sim.link, rounds, reads))
        finally:
            sim.stop()
        answering, stopped = beside_stopped(folder, seconds)
    ratio = through / direct
    print(f"block read, {BAUD} baud on the pty, median of {rounds} rounds of {reads}:")
    print(f"  direct tq_read        {direct * 1e6:8.1f} us")
    print(f"  FF B0 through pcscd   {through * 1e6:8.1f} us")
    print(f"  ratio                 {ratio:8.2f}  (target at most 1.5)")
    print(f"healthy reader's FF B0 through pcscd beside a second reader, {seconds:g} s each:")
    print("  second reader         p50 ms    p99 ms  longest ms   APDUs")
    for label, times in (("answering", answering), ("stopped", stopped)):
        print(f"  {label:<18}{statistics.median(times) * 1e3:9.2f} {p99(times) * 1e3:9.2f} "
              f"{max(times) * 1e3:11.1f} {len(times):7d}")
    longest = max(stopped)
    print(f"  longest beside the stopped reader {longest:.3f} s  (target under "
          f"{MOST_BESIDE_STOPPED:g} s); p99 {p99(stopped) / p99(answering):.2f} times "
          f"the answering phase's")
    return 0 if ratio <= 1.5 and longest < MOST_BESIDE_STOPPED else 1


if __name__ == "__main__":
    sys.exit(main())
