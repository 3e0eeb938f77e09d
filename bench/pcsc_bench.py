#!/usr/bin/python3
"""A block read through pcscd beside the same library call made directly, on
the same simulated reader in the same run.

Direct: tq_read through ctypes on the built libtqreader (after tqx_open, key
load and authentication). Through pcscd: FF B0 00 04 10 with pyscard to a
private pcscd that loads the built driver, whose one library call per APDU
is the same tq_read. Both sides pay Python's call overhead. The ratio is
through-pcscd over direct, each the median of several rounds.

  TQ_BUILD=build bench/pcsc_bench.py [ROUNDS] [READS_PER_ROUND]
"""
import ctypes
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "pcsc", "e2e"))
import pcsc_harness  # noqa: E402
from pcsc_harness import Pcscd, Tqsim, transmit  # noqa: E402

BAUD = 115200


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


def pcscd_rounds(folder, link, rounds, reads):
    pcscd = Pcscd(folder, [("TQ Bench", f"{link}:baud={BAUD}")], debug=False).start()
    try:
        from smartcard.System import readers
        connection = [r for r in readers() if str(r) == "TQ Bench 00 00"][0].createConnection()
        connection.connect()
        assert transmit(connection, "FF 82 00 00 06 FFFFFFFFFFFF")[1] == "9000"
        assert transmit(connection, "FF 86 00 00 05 01 00 04 60 00")[1] == "9000"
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
    finally:
        pcscd.stop()


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    reads = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        sim = Tqsim(folder, "bench").start()
        try:
            direct = statistics.median(direct_rounds(sim.link, rounds, reads))
            through = statistics.median(pcscd_rounds(folder, sim.link, rounds, reads))
        finally:
            sim.stop()
    ratio = through / direct
    print(f"block read, {BAUD} baud on the pty, median of {rounds} rounds of {reads}:")
    print(f"  direct tq_read        {direct * 1e6:8.1f} us")
    print(f"  FF B0 through pcscd   {through * 1e6:8.1f} us")
    print(f"  ratio                 {ratio:8.2f}  (target at most 1.5)")
    return 0 if ratio <= 1.5 else 1


if __name__ == "__main__":
    sys.exit(main())
