"""The simulated reader, tqsim, as a child process for tests and trials.

::

    from tqreader import Reader
    from tqreader.sim import Simulator

    with Simulator(card="1k") as sim:
        with Reader.open_device(sim.path) as reader:
            print(reader.card())

tqsim is looked for in this order: the path in the environment variable
``TQSIM``; beside the library (``tqsim`` or ``sim/tqsim`` in the library's
folder, as in a build tree); on ``PATH``.
"""

from __future__ import annotations

import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path
from types import TracebackType
from typing import Callable, List, Optional, Sequence, Type

from ._library import library_path

ENV_VAR = "TQSIM"
_PROGRAM = "tqsim.exe" if sys.platform == "win32" else "tqsim"
# tqsim's first line: "tqsim: the simulated reader is on /dev/pts/N".
_PATH_LINE = re.compile(r"the simulated reader is on (\S+)")
# A request in tqsim's --verbose log: "station 1: -> 0x46 read [1 byte: 04]".
_REQUEST_LINE = re.compile(r": -> 0x[0-9A-F]{2} ")


def find_tqsim() -> str:
    """The tqsim program to run; FileNotFoundError naming every place looked in."""
    given = os.environ.get(ENV_VAR)
    if given:
        if os.access(given, os.X_OK) and os.path.isfile(given):
            return given
        raise FileNotFoundError(f"{ENV_VAR}={given} is not an executable file")
    places: List[Path] = []
    if library_path:
        folder = Path(library_path).resolve().parent
        places = [folder / _PROGRAM, folder / "sim" / _PROGRAM]
        for place in places:
            if os.access(place, os.X_OK) and place.is_file():
                return str(place)
    on_path = shutil.which(_PROGRAM)
    if on_path:
        return on_path
    beside = " or ".join(str(p) for p in places) or "beside the library (its path is unknown)"
    raise FileNotFoundError(
        f"cannot find tqsim: {ENV_VAR} is not set, there is no {beside}, and none on PATH"
    )


class Simulator:
    """A tqsim process serving a simulated reader on a pseudo-terminal.

    Args:
        card: the card in the field, as tqsim's ``--card`` takes it:
            ``"1k"`` (a factory-fresh Mifare Classic 1K, serial 11 22 33 44,
            every key FF FF FF FF FF FF), ``"4k"``, ``"1k:0A0B0C0D"`` (another
            serial), ``"4k:SERIAL:image.mfd"``; None for an empty field.
        cpu: the contact card: ``"t0"``, ``"t1"`` or ``"none"``.
        args: further tqsim options.
        verbose: collect tqsim's log of every request and answer in :attr:`log`.
        program: the tqsim to run instead of the one :func:`find_tqsim` finds.
        timeout: seconds to wait for tqsim to report its device path.
    """

    def __init__(
        self,
        card: Optional[str] = "1k",
        *,
        cpu: str = "t0",
        args: Sequence[str] = (),
        verbose: bool = False,
        program: Optional[str] = None,
        timeout: float = 10.0,
    ) -> None:
        command = [program or find_tqsim()]
        command += ["--card", card] if card is not None else ["--no-card"]
        command += ["--cpu", cpu]
        if verbose:
            command.append("--verbose")
        command += list(args)
        self.command = command
        self.timeout = timeout
        self.log: List[str] = []
        self._path: Optional[str] = None
        self._process: Optional["subprocess.Popen[bytes]"] = None
        self._reader: Optional[threading.Thread] = None
        self._changed = threading.Condition()

    @property
    def path(self) -> str:
        """The pseudo-terminal the simulated reader serves."""
        if self._path is None:
            raise RuntimeError("the simulator is not running")
        return self._path

    @property
    def pid(self) -> Optional[int]:
        """tqsim's process id while it runs."""
        return self._process.pid if self._process else None

    def start(self) -> "Simulator":
        """Start tqsim and wait until it reports its device path."""
        if self._process is not None:
            raise RuntimeError("the simulator is already running")
        self._process = subprocess.Popen(
            self.command,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
        )
        self._reader = threading.Thread(target=self._read_output, daemon=True)
        self._reader.start()
        deadline = time.monotonic() + self.timeout
        with self._changed:
            while self._path is None:
                left = deadline - time.monotonic()
                if self._process.poll() is not None or left <= 0:
                    break
                self._changed.wait(min(left, 0.1))
        if self._path is None:
            self.stop()  # also collects the rest of its output
            output = "\n".join(self.log)
            raise RuntimeError(f"tqsim did not report its device path: {output}")
        return self

    def stop(self) -> None:
        """Stop tqsim (SIGTERM to its pid, SIGKILL if it does not end)."""
        process, self._process = self._process, None
        if process is None:
            return
        if process.poll() is None:
            os.kill(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self._reader is not None:
            self._reader.join(timeout=5)
        if process.stdout is not None:
            process.stdout.close()
        self._path = None

    def requests(self) -> List[str]:
        """The requests in the log so far (with ``verbose=True``)."""
        with self._changed:
            return [line for line in self.log if _REQUEST_LINE.search(line)]

    def wait_for(self, condition: Callable[[List[str]], bool], timeout: float = 5.0) -> bool:
        """Wait until ``condition(log)`` holds; False when it did not in time."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while not condition(self.log):
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self._changed.wait(left)
        return True

    def _read_output(self) -> None:
        assert self._process is not None and self._process.stdout is not None
        for raw in self._process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self._changed:
                found = _PATH_LINE.search(line) if self._path is None else None
                if found:
                    self._path = found.group(1)
                self.log.append(line)
                self._changed.notify_all()
        with self._changed:
            self._changed.notify_all()

    def __enter__(self) -> "Simulator":
        return self.start()

    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        error: Optional[BaseException],
        trace: Optional[TracebackType],
    ) -> None:
        self.stop()

    def __repr__(self) -> str:
        state = f"on {self._path}, pid {self.pid}" if self._path else "stopped"
        return f"<tqreader.sim.Simulator {state}>"
