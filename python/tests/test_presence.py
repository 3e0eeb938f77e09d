"""Waiting for a card and for its removal: the polls and their rate."""

import pytest
from fake_library import FakeLibrary

from tqreader import LinkError, Reader, _library, _presence
from tqreader.sim import Simulator

NO_CARD = 1  # what tq_request gives for every reader status


class Clock:
    """A virtual clock: sleeping moves it on, and so does each request."""

    def __init__(self, request_takes=0.0):
        self.now = 100.0
        self.request_takes = request_takes

    def sleep(self, seconds):
        assert seconds >= 0
        self.now += seconds


class ScriptedLibrary(FakeLibrary):
    """Answers tq_request from a script and notes when each request came."""

    def __init__(self, clock, answers):
        super().__init__()
        self.clock, self.answers, self.requests = clock, list(answers), []

    def __getattr__(self, name):
        function = super().__getattr__(name)
        if name != "tq_request":
            return function

        def request(*args):
            function(*args)
            self.requests.append((round(self.clock.now - 100.0, 6), args[1]))
            self.clock.now += self.clock.request_takes
            return self.answers.pop(0) if self.answers else NO_CARD

        return request


@pytest.fixture
def scripted(monkeypatch):
    readers = []

    def make(answers, request_takes=0.0):
        clock = Clock(request_takes)
        library = ScriptedLibrary(clock, answers)
        monkeypatch.setattr(_library, "lib", library)
        monkeypatch.setattr(_presence, "monotonic", lambda: clock.now)
        monkeypatch.setattr(_presence, "sleep", clock.sleep)
        readers.append(Reader(80))
        return readers[-1], library, clock

    yield make
    for reader in readers:
        reader.close()  # into the stand-in, before the real library is back


# (timeout, interval, request takes, answers, polls at (s, mode), result)
CARD_WAITS = [
    (1.0, 0.1, 0.0, [NO_CARD, NO_CARD, 0], [(0, 0), (0.1, 0), (0.2, 0)], True),
    (0.35, 0.1, 0.0, [], [(0, 0), (0.1, 0), (0.2, 0), (0.3, 0)], False),
    (0.0, 0.1, 0.0, [], [(0, 0)], False),
    (0.35, 0.1, 0.15, [], [(0, 0), (0.15, 0), (0.3, 0)], False),  # slow polls: back to back
    (1.0, 0.25, 0.0, [NO_CARD, 0], [(0, 0), (0.25, 0)], True),
    (None, 0.5, 0.0, [NO_CARD] * 40 + [0], [(i * 0.5, 0) for i in range(41)], True),
]


@pytest.mark.parametrize("timeout, interval, takes, answers, polls, found", CARD_WAITS)
def test_wait_for_card_polls_at_its_rate(
    scripted, timeout, interval, takes, answers, polls, found
):
    reader, library, clock = scripted(answers, takes)
    card = reader.wait_for_card(timeout, interval=interval)
    assert (card is not None) == found
    assert library.requests == polls
    if timeout is not None:
        assert clock.now - 100.0 <= timeout + takes + 1e-9  # the last poll began by the time-out


def test_wait_for_card_wakes_halted_cards_only_when_asked(scripted):
    reader, library, _ = scripted([0])
    reader.wait_for_card(0, wake=True)
    assert library.requests == [(0, 1)]


# (timeout, answers, polls at, result): a waking request answered is a card still there.
REMOVAL_WAITS = [
    (1.0, [0, 0, NO_CARD], [(0, 1), (0.1, 1), (0.2, 1)], True),
    (0.15, [0, 0, 0], [(0, 1), (0.1, 1)], False),
    (0.0, [NO_CARD], [(0, 1)], True),
]


@pytest.mark.parametrize("timeout, answers, polls, removed", REMOVAL_WAITS)
def test_wait_for_removal_polls_at_its_rate(scripted, timeout, answers, polls, removed):
    reader, library, _ = scripted(answers)
    assert reader.wait_for_removal(timeout) is removed
    assert library.requests == polls


def test_a_link_failure_ends_the_wait(scripted):
    reader, library, _ = scripted([NO_CARD, -17])
    with pytest.raises(LinkError):
        reader.wait_for_card(5)
    assert len(library.requests) == 2


def test_waits_on_the_simulated_reader():
    with Simulator(card=None) as sim, Reader.open_device(sim.path) as reader:
        assert reader.wait_for_card(0) is None
        assert reader.wait_for_removal(0) is True
    with Simulator(card="1k") as sim, Reader.open_device(sim.path) as reader:
        assert reader.wait_for_removal(0) is False
        assert reader.wait_for_card(0).uid == bytes.fromhex("11223344")
        reader.halt()
        assert reader.wait_for_card(0) is None  # a halted card is not a new card
        assert reader.wait_for_removal(0) is False  # but it is still there
        assert reader.wait_for_card(0, wake=True) is not None
