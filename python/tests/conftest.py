"""Fixtures: the simulated reader from the build, and a reader opened on it.

The library is the one in TQREADER_LIBRARY (run_tests.sh sets it to the
build's), else build/libtqreader.so of this source tree; tqsim is found
beside it.
"""

import os
from pathlib import Path
from typing import Iterator

import pytest

REPO = Path(__file__).resolve().parents[2]
os.environ.setdefault("TQREADER_LIBRARY", str(REPO / "build" / "libtqreader.so"))

from tqreader import Card, Reader  # noqa: E402
from tqreader.sim import Simulator  # noqa: E402

TRANSPORT_KEY = bytes.fromhex("FFFFFFFFFFFF")


@pytest.fixture(scope="module")
def sim() -> Iterator[Simulator]:
    """tqsim with a factory-fresh Mifare Classic 1K card, one per test module."""
    with Simulator(card="1k", verbose=True) as simulator:
        yield simulator


@pytest.fixture
def reader(sim: Simulator) -> Iterator[Reader]:
    with Reader.open_device(sim.path) as opened:
        yield opened


def open_sector(reader: Reader, sector: int, key: bytes = TRANSPORT_KEY) -> Card:
    """Find the card (waking it if halted) and authenticate a sector with key A."""
    card = reader.card(wake=True)
    reader.load_key(sector, key)
    reader.authenticate(sector)
    return card
