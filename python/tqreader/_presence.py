"""Waiting for a card to come into the field, or to leave it, by polling.

The reader does not say by itself when a card arrives or leaves, so both
waits ask it, once per ``interval`` seconds: a poll starts every ``interval``
seconds after the first (0.1 s by default: ten a second), or at once when the
poll before took longer. The first poll is made at once, the last one no
later than ``timeout`` seconds after the call; ``timeout=0`` polls once and
``timeout=None`` waits without end.

``timeout`` is at most a day and ``interval`` 0.01 s to a minute: a larger
number is far more often milliseconds given as seconds than a wait that is
meant, and would hold the caller for years without a word.
"""

from __future__ import annotations

import time
from typing import Callable, Optional

from . import _args as a
from ._card import Card, CardFunctions
from .errors import ReaderStatusError, refuse, wrong_type

POLL_INTERVAL = 0.1  # seconds between the starts of two polls
MIN_INTERVAL = 0.01  # a faster poll only keeps the line busy
MAX_INTERVAL = 60.0  # a slower one no longer watches the field
MAX_TIMEOUT = 86400.0  # a day; None waits without end

# The clock and the sleep of the waits: a test replaces them.
monotonic: Callable[[], float] = time.monotonic
sleep: Callable[[float], None] = time.sleep


def _seconds(function: str, what: str, value: object, low: float, high: float) -> float:
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise wrong_type(function, what, "a number of seconds", value)
    if not low <= value <= high:  # also refuses NaN and the infinities
        raise refuse(function, f"{what} must be {low} to {high} seconds, not {value}")
    return float(value)


class PresenceFunctions(CardFunctions):
    """Waiting for a card, and for its removal."""

    def wait_for_card(
        self,
        timeout: Optional[float] = None,
        *,
        wake: bool = False,
        interval: float = POLL_INTERVAL,
    ) -> Optional[Card]:
        """Wait until a card is in the field; find and select it as :meth:`card` does.

        Polls with :meth:`card` once per ``interval`` seconds (see the module).
        A halted card does not answer unless ``wake`` is True, so after
        ``halt()`` this waits for the next card.

        Returns:
            the card, or None when no card answered by ``timeout`` seconds.

        Raises:
            LinkError: the reader did not answer; nothing is retried.
        """
        wake = a.switch("wait_for_card", "wake", wake)
        found = self._poll("wait_for_card", timeout, interval, lambda: self.card(wake))
        return found if isinstance(found, Card) else None

    def wait_for_removal(
        self, timeout: Optional[float] = None, *, interval: float = POLL_INTERVAL
    ) -> bool:
        """Wait until no card answers in the field, halted cards included.

        Polls with a waking request once per ``interval`` seconds (see the
        module); a card that answers is no longer selected or authenticated.

        Returns:
            True once no card answers, False when one still did at ``timeout``.
        """

        def gone() -> Optional[bool]:
            try:
                self.request(wake=True)
            except ReaderStatusError:
                return True
            return None

        return bool(self._poll("wait_for_removal", timeout, interval, gone))

    def _poll(
        self,
        function: str,
        timeout: Optional[float],
        interval: float,
        attempt: Callable[[], object],
    ) -> object:
        """Run ``attempt`` until it gives something other than None, or time runs out."""
        wait = _seconds(function, "interval", interval, MIN_INTERVAL, MAX_INTERVAL)
        limit = None if timeout is None else _seconds(function, "timeout", timeout, 0, MAX_TIMEOUT)
        start = monotonic()
        deadline = None if limit is None else start + limit
        due = start
        while True:
            try:
                result = attempt()
            except ReaderStatusError:
                result = None  # a card half in the field answers one step and not the next
            if result is not None:
                return result
            due += wait
            now = monotonic()
            if due < now:
                due = now
            if deadline is not None and due > deadline:
                return None
            sleep(due - now)
