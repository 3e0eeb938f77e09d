"""Real components for the PC/SC end-to-end tests: tqsim, ser2net and a
private pcscd, each started and stopped by its process id.

pcscd runs in a mount namespace of its own with a tmpfs on /run and the
test's folder bound to /run/pcscd, so it never touches the machine's
/run/pcscd. pcsc-lite's client library keeps the socket name it read first
from PCSCLITE_CSOCK_NAME, so every pcscd of a test session serves the same
folder, one after the other.
"""
import atexit
import gc
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

BUILD = os.path.abspath(os.environ.get("TQ_BUILD", "build"))
TQSIM = os.path.join(BUILD, "sim", "tqsim")
DRIVER = os.path.join(BUILD, "pcsc", "libifd_tqreader.so")
if "TQ_PCSC_RUN" not in os.environ:
    os.environ["TQ_PCSC_RUN"] = f"/tmp/tq_pcsc_run_{os.getpid()}"
    # Ours alone: it goes when this process ends.
    atexit.register(shutil.rmtree, os.environ["TQ_PCSC_RUN"], True)
RUN_DIR = os.environ["TQ_PCSC_RUN"]
os.environ["PCSCLITE_CSOCK_NAME"] = os.path.join(RUN_DIR, "pcscd.comm")


def wait_for(check, timeout=5.0, step=0.02):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(step)
    return check()


def stop_pid(process, first=signal.SIGTERM, grace=3.0):
    if process.poll() is not None:
        return
    process.send_signal(first)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Tqsim:
    """tqsim on a --link path, with a control FIFO."""

    def __init__(self, folder, name, *args):
        self.link = os.path.join(folder, name)
        self.fifo = self.link + ".ctl"
        self.args = list(args)
        self.log_path = self.link + ".log"
        self.process = None
        self.paused = False

    def start(self):
        log = open(self.log_path, "a")
        self.process = subprocess.Popen(
            [TQSIM, "--link", self.link, "--control", self.fifo, *self.args],
            stdout=log, stderr=subprocess.STDOUT)
        log.close()
        assert wait_for(lambda: os.path.exists(self.link) and os.path.exists(self.fifo)), \
            "tqsim did not start"
        return self

    def control(self, line):
        """Sends a field command and waits until tqsim has applied it (it logs each one
        then), so that the next exchange meets the field as the command left it."""
        before = self._controls_logged()
        with open(self.fifo, "w") as fifo:
            fifo.write(line + "\n")
        assert wait_for(lambda: self._controls_logged() > before), f"tqsim ignored {line!r}"

    def _controls_logged(self):
        with open(self.log_path) as log:
            return sum(1 for entry in log if entry.startswith("tqsim: control: "))

    def pause(self):
        """Stops the process (SIGSTOP): its line stays open and nothing answers on it, as
        with a reader that hangs or loses power behind a serial adapter."""
        self.process.send_signal(signal.SIGSTOP)
        self.paused = True

    def resume(self):
        self.process.send_signal(signal.SIGCONT)
        self.paused = False

    def stop(self):
        if self.process:
            if self.paused:
                self.resume()
            stop_pid(self.process)
            self.process = None


class Ser2net:
    """ser2net serving a device on a loopback port, RFC 2217 or raw TCP."""

    def __init__(self, folder, device, rfc2217=True):
        self.folder = folder
        self.device = device
        self.rfc2217 = rfc2217
        self.process = None
        self.port = None

    @staticmethod
    def program():
        return shutil.which("ser2net") or shutil.which("ser2net", path="/usr/sbin:/sbin")

    def start(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        config = os.path.join(self.folder, f"ser2net_{self.port}.yaml")
        accepter = "telnet(rfc2217),tcp" if self.rfc2217 else "tcp"
        with open(config, "w") as f:
            f.write("connection: &reader\n"
                    f"  accepter: {accepter},127.0.0.1,{self.port}\n"
                    "  enable: on\n"
                    "  options:\n"
                    "    kickolduser: false\n"
                    f"  connector: serialdev,{self.device},115200n81,local\n")
        log = open(config + ".log", "w")
        self.process = subprocess.Popen([self.program(), "-n", "-d", "-u", "-c", config],
                                        stdout=log, stderr=subprocess.STDOUT)
        log.close()

        def listening():
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", self.port)) == 0
        assert wait_for(listening), "ser2net did not listen"
        return self

    def url(self):
        return f"{'rfc2217' if self.rfc2217 else 'socket'}://127.0.0.1:{self.port}"

    def stop(self):
        if self.process:
            stop_pid(self.process)
            self.process = None


class Pcscd:
    """A private pcscd with one reader.conf stanza per (name, devicename)."""

    def __init__(self, folder, readers, debug=True):
        self.debug = debug
        self.folder = folder
        self.readers = readers
        self.conf = tempfile.mkdtemp(prefix="reader.conf.d.", dir=folder)
        self.log_path = self.conf + ".pcscd.log"
        self.process = None

    def start(self, environment=None):
        os.makedirs(RUN_DIR, exist_ok=True)
        # What an earlier pcscd left (it removes both when it exits cleanly).
        for leftover in ("pcscd.comm", "pcscd.pid"):
            if os.path.lexists(os.path.join(RUN_DIR, leftover)):
                os.unlink(os.path.join(RUN_DIR, leftover))
        os.chmod(RUN_DIR, 0o755)
        for index, (name, device) in enumerate(self.readers):
            with open(os.path.join(self.conf, f"reader{index}"), "w") as f:
                f.write(f'FRIENDLYNAME "{name}"\nDEVICENAME {device}\nLIBPATH {DRIVER}\n')
        options = ["--foreground", "--config", self.conf]
        if self.debug:
            options[1:1] = ["--debug", "--apdu"]
        help_text = subprocess.run(["pcscd", "--help"], capture_output=True, text=True)
        if "--disable-polkit" in help_text.stdout + help_text.stderr:
            options.append("--disable-polkit")
        namespace = ["unshare", "--mount"] if os.geteuid() == 0 else \
            ["unshare", "--user", "--map-root-user", "--mount"]
        script = ('mount -t tmpfs tmpfs /run && mkdir /run/pcscd && '
                  'mount --bind "$1" /run/pcscd && shift && exec pcscd "$@"')
        log = open(self.log_path, "w")
        env = dict(os.environ, **(environment or {}))
        # unshare, sh and pcscd exec into one another: the pid is pcscd's.
        self.process = subprocess.Popen(namespace + ["sh", "-c", script, "sh", RUN_DIR] + options,
                                        stdout=log, stderr=subprocess.STDOUT, env=env)
        log.close()
        socket_path = os.environ["PCSCLITE_CSOCK_NAME"]
        assert wait_for(lambda: os.path.exists(socket_path)), self.log()
        count = 2 * len(self.readers)
        assert wait_for(lambda: len(reader_names()) >= count, 10), self.log()
        # pyscard keeps one context for the process: it died with the last pcscd.
        from smartcard.pcsc.PCSCContext import PCSCContext
        PCSCContext.renewContext()
        return self

    def log(self):
        try:
            with open(self.log_path) as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if not self.process:
            return
        # Connections the tests dropped disconnect now, while pcscd still answers.
        gc.collect()
        # SIGINT lets pcscd close every channel; a client call wakes its main loop.
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            time.sleep(0.2)
            reader_names()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            stop_pid(self.process)
        self.process = None


def reader_names():
    from smartcard.scard import (SCARD_S_SUCCESS, SCARD_SCOPE_USER, SCardEstablishContext,
                                 SCardListReaders, SCardReleaseContext)
    try:
        result, context = SCardEstablishContext(SCARD_SCOPE_USER)
    except Exception:
        return []
    if result != SCARD_S_SUCCESS:
        return []
    try:
        result, names = SCardListReaders(context, [])
        return list(names) if result == SCARD_S_SUCCESS else []
    finally:
        SCardReleaseContext(context)


def state_of(name, timeout_ms=0, current=0):
    """The reader's event state after waiting up to timeout_ms for a change from current."""
    from smartcard.scard import (SCARD_SCOPE_USER, SCardEstablishContext, SCardGetStatusChange,
                                 SCardReleaseContext)
    _, context = SCardEstablishContext(SCARD_SCOPE_USER)
    try:
        _, states = SCardGetStatusChange(context, timeout_ms, [(name, current)])
        return states[0][1]
    finally:
        SCardReleaseContext(context)


def wait_state(name, flag, timeout):
    """Waits until the reader's state has flag; True when it did within timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        state = state_of(name)
        if state & flag:
            return True
        left = end - time.monotonic()
        if left <= 0:
            return False
        state_of(name, int(min(left, 0.5) * 1000), state & ~0x2)


def transmit(connection, text):
    data, sw1, sw2 = connection.transmit(list(bytes.fromhex(text.replace(" ", ""))))
    return bytes(data).hex().upper(), f"{sw1:02X}{sw2:02X}"


def timed_transmits(connection, text, seconds):
    """Sends one APDU again and again for `seconds`: each exchange's time in seconds, and
    every status word that was not 90 00."""
    apdu = list(bytes.fromhex(text.replace(" ", "")))
    times, other = [], []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        start = time.perf_counter()
        _, sw1, sw2 = connection.transmit(apdu)
        times.append(time.perf_counter() - start)
        if (sw1, sw2) != (0x90, 0x00):
            other.append(f"{sw1:02X}{sw2:02X}")
    return times, other
