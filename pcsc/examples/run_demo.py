#!/usr/bin/python3
"""Runs storage_card.py against the simulated reader: starts tqsim and a
private pcscd (in a mount namespace of its own, never the machine's) with the
driver of a build folder, runs the example, and stops both.

  TQ_BUILD=build /usr/bin/python3 pcsc/examples/run_demo.py
"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "pcsc", "e2e"))
from pcsc_harness import Pcscd, Tqsim  # noqa: E402


def main():
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        sim = Tqsim(folder, "reader", "--card", "1k:11223344", "--cpu", "t0").start()
        try:
            pcscd = Pcscd(folder, [("TQ Demo", f"{sim.link}:baud=115200")], debug=False).start()
            try:
                return subprocess.run([sys.executable, os.path.join(here, "storage_card.py")]
                                      ).returncode
            finally:
                pcscd.stop()
        finally:
            sim.stop()


if __name__ == "__main__":
    sys.exit(main())
