"""What the playback checks share: scores, ALSA configurations, a private
sound server that plays in real time, WAV data, and sessions on a
pseudo-terminal that is the player's controlling terminal."""

import errno
import fcntl
import os
import pty
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

WORDS_PER_SECOND = 11025


def score_text(seconds):
    """A score of about `seconds` of sound at tempo A0, where a quarter note
    lasts 6,432 words: one voice walking up and down the scale in quarter
    notes, a second voice holding whole notes, so there is never a rest."""
    quarters = max(1, round(seconds * WORDS_PER_SECOND / 6432))
    walk = "0 1 2 3 4 5 6 7 6 5 4 3 2 1 0 1".split()
    lines = ["/ a test score that always sounds", "=A0 Q"]
    for measure in range((quarters + 3) // 4):
        notes = " ".join(walk[(measure * 4 + k) % len(walk)] for k in range(4))
        lines.append(f"Q {notes} V2 W -7 M")
    return "\n".join(lines) + "\n"


def write_score(folder, seconds, name=None):
    path = os.path.join(folder, name or f"song_{seconds}s.qnt")
    with open(path, "w", encoding="ascii") as out:
        out.write(score_text(seconds))
    return path


def wav_data(path):
    """The bytes of the data chunk of a RIFF WAVE file."""
    with open(path, "rb") as wav:
        raw = wav.read()
    position = 12
    while position + 8 <= len(raw):
        chunk = raw[position:position + 4]
        size = struct.unpack("<I", raw[position + 4:position + 8])[0]
        if chunk == b"data":
            return raw[position + 8:position + 8 + size]
        position += 8 + size + (size & 1)
    raise ValueError(f"{path}: no data chunk")


def exported_data(export, score, folder):
    """What quintora-export writes into the WAV data chunk for `score`."""
    wav = os.path.join(folder, os.path.basename(score) + ".wav")
    done = subprocess.run([export, score, wav], stdin=subprocess.DEVNULL,
                          capture_output=True, check=False, timeout=120)
    if done.returncode != 0:
        raise RuntimeError(f"quintora-export failed: {done.stderr!r}")
    return wav_data(wav)


def file_pcm_config(folder, output):
    """A self-contained ALSA configuration (for ALSA_CONFIG_PATH) whose
    `default` writes every byte it is given to `output` and plays nothing."""
    path = os.path.join(folder, "file.conf")
    with open(path, "w", encoding="ascii") as conf:
        conf.write(
            "pcm.!default {\n"
            "    type file\n"
            "    slave.pcm \"nothing\"\n"
            f"    file \"{output}\"\n"
            "    format \"raw\"\n"
            "}\n"
            "pcm.nothing { type null }\n")
    return path


def no_card_config(folder):
    """`default` is a sound card that is not there."""
    path = os.path.join(folder, "nocard.conf")
    with open(path, "w", encoding="ascii") as conf:
        conf.write("pcm.!default { type hw card 31 device 0 }\n")
    return path


class PulseServer:
    """A private sound server with a null sink, which plays in real time like
    a sound card. It lives in its own runtime folder and HOME, is reached
    through ALSA's pulse plugin, and is stopped by its own pid, so any other
    server on the machine is left alone. With `exact`, the sink runs in the
    player's own format, so its monitor gives back the very bytes played."""

    def __init__(self, folder, exact=False):
        self.folder = folder
        self.home = os.path.join(folder, "home")
        self.runtime = os.path.join(folder, "pulse")
        self.socket = os.path.join(self.runtime, "native")
        self.exact = exact
        self.pid = None

    def environment(self):
        env = dict(os.environ)
        env.update(HOME=self.home, PULSE_RUNTIME_PATH=self.runtime,
                   XDG_RUNTIME_DIR=self.runtime, PULSE_SERVER="unix:" + self.socket,
                   ALSA_CONFIG_PATH=self.alsa_config)
        env.pop("DISPLAY", None)
        return env

    def __enter__(self):
        os.makedirs(os.path.join(self.home, ".config", "pulse"), exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        # A client never starts a server of its own: when this one is gone,
        # the player must see a failure.
        with open(os.path.join(self.home, ".config", "pulse", "client.conf"), "w",
                  encoding="ascii") as conf:
            conf.write("autospawn = no\n")
        self.alsa_config = os.path.join(self.folder, "pulse.conf")
        with open(self.alsa_config, "w", encoding="ascii") as conf:
            conf.write(
                "pcm.!default {\n"
                "    type pulse\n"
                f"    server \"unix:{self.socket}\"\n"
                "}\n")
        sink = "module-null-sink sink_name=quintora"
        if self.exact:
            sink += " rate=11025 format=u8 channels=2"
        # As root it warns that it is not meant to run so, and runs.
        started = subprocess.run(
            ["pulseaudio", "-D", "-n", "--exit-idle-time=-1", "--use-pid-file=yes",
             "--load=" + sink, "--load=module-native-protocol-unix",
             "--log-target=file:" + os.path.join(self.folder, "pulse.log")],
            env=self.environment(), stdin=subprocess.DEVNULL, capture_output=True,
            timeout=30, check=False)
        pid_file = os.path.join(self.runtime, "pid")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not (os.path.exists(self.socket)
                                                   and os.path.exists(pid_file)):
            time.sleep(0.05)
        if started.returncode != 0 or not os.path.exists(pid_file):
            raise RuntimeError(f"the sound server did not start: {started.stderr!r}")
        with open(pid_file, encoding="ascii") as pid:
            self.pid = int(pid.read().strip())
        return self

    def stop(self):
        if self.pid is None:
            return
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            self.pid = None
            return
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                os.kill(self.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)
        else:
            os.kill(self.pid, signal.SIGKILL)
        self.pid = None

    def __exit__(self, *exc):
        self.stop()

    def record(self, path):
        """Starts recording the sink's monitor, in the player's format, into
        `path`; returns the recorder's process."""
        return subprocess.Popen(
            ["parec", "--device=quintora.monitor", "--format=u8", "--rate=11025",
             "--channels=2", "--raw", "--latency-msec=100", path],
            env=self.environment(), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class FirstSound:
    """Listens on the server's sink for the moment sound first comes out of
    it: the monotonic time (`at`) of the first byte of the monitor that is
    not silence. Ready once the monitor delivers, so that a player started
    after it cannot begin unheard."""

    def __init__(self, server):
        self.at = None
        self._ready = threading.Event()
        self._recorder = subprocess.Popen(
            ["parec", "--device=quintora.monitor", "--format=u8", "--rate=11025",
             "--channels=1", "--raw", "--latency-msec=10"],
            env=server.environment(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, bufsize=0)
        threading.Thread(target=self._listen, daemon=True).start()
        if not self._ready.wait(10):
            self.stop()
            raise RuntimeError("the sink's monitor delivers nothing")

    def _listen(self):
        while True:
            data = self._recorder.stdout.read(256)
            if not data:
                return
            came = time.monotonic()
            self._ready.set()
            for index, byte in enumerate(data):
                if abs(byte - 128) > 3:
                    # It left the sink as long before the read as what follows it lasts.
                    self.at = came - (len(data) - index) / WORDS_PER_SECOND
                    return

    def stop(self):
        self._recorder.terminate()
        self._recorder.wait()


def open_standard_descriptors():
    """CI may start the checks with standard input closed; a pipe or file
    opened later must not take its number, or closing and redirecting the
    player's standard descriptors would hit it."""
    for descriptor in (0, 1, 2):
        try:
            os.fstat(descriptor)
        except OSError:
            os.open(os.devnull, os.O_RDWR)


def ensure_not_group_leader():
    """A session can be started only by a process that leads no process
    group; when this one does, it goes on in a child and passes on the
    child's status."""
    if os.getpid() != os.getpgrp():
        return
    child = os.fork()
    if child == 0:
        return
    _, status = os.waitpid(child, 0)
    sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 1)


class TerminalSession:
    """This process leads a new session whose controlling terminal is a
    pseudo-terminal, and runs the player there as a job, as a shell would,
    but without a shell's habit of putting the terminal's mode back when a
    job ends or stops, which would hide a player that does not."""

    def __init__(self):
        os.setsid()
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 100, 0, 0))
        # Giving the terminal to a job and taking it back is done from the
        # background, where SIGTTOU would stop this process.
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        self.output = bytearray()
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                self.output += data

    def take_output(self, settle=0.3):
        """What the terminal has shown since the last call. The reader thread
        may still be behind a process that has just ended: wait until nothing
        new has come for `settle` seconds (5 s at most)."""
        deadline = time.monotonic() + 5
        seen = -1
        while time.monotonic() < deadline:
            with self._lock:
                size = len(self.output)
            if size == seen:
                break
            seen = size
            time.sleep(settle)
        with self._lock:
            data = bytes(self.output)
            self.output.clear()
        return data

    def stty(self):
        """`stty -a` as read on the terminal."""
        return subprocess.run(["stty", "-a"], stdin=self.slave, capture_output=True,
                              text=True, check=True).stdout

    def key_mode_on(self):
        settings = self.stty().split()
        return "-icanon" in settings and "-echo" in settings

    def pending_input(self):
        """Bytes typed and not yet read by anyone. In canonical mode the
        terminal counts only whole lines, so the count is taken with that
        mode off for a moment, and the mode is put back exactly."""
        mode = termios.tcgetattr(self.slave)
        raw = list(mode)
        raw[3] &= ~termios.ICANON
        termios.tcsetattr(self.slave, termios.TCSANOW, raw)
        try:
            return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0" * 4))[0]
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, mode)

    def discard_input(self):
        termios.tcflush(self.slave, termios.TCIFLUSH)

    def type(self, data):
        os.write(self.master, data)

    def start(self, argv, env, foreground=True, stdin=None, group=None):
        """Starts `argv` as a job of its own; in the foreground, the terminal
        is its. `stdin`: a descriptor to use instead of the terminal. `group`:
        the job (process group) to join instead, as the second command of a
        script or a pipeline joins the first one's."""
        pid = os.fork()
        if pid == 0:
            try:
                os.setpgid(0, group or 0)
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT leaves no core
                if foreground and group is None:
                    os.tcsetpgrp(self.slave, os.getpid())
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                # Python ignores these two, and an ignored signal stays so
                # across exec; a shell starts its commands with the default.
                signal.signal(signal.SIGPIPE, signal.SIG_DFL)
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
                os.dup2(stdin if stdin is not None else self.slave, 0)
                os.dup2(self.slave, 1)
                os.dup2(self.slave, 2)
                os.closerange(3, 256)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        try:
            os.setpgid(pid, group or pid)
        except OSError as error:
            if error.errno not in (errno.EACCES, errno.ESRCH):
                raise
        if foreground and group is None:
            try:
                os.tcsetpgrp(self.slave, pid)
            except OSError:
                pass  # the job has exited already
        return pid

    def take_terminal_back(self):
        os.tcsetpgrp(self.slave, os.getpgrp())

    def give_terminal(self, pid):
        os.tcsetpgrp(self.slave, pid)

    def wait(self, pid, timeout, stopped=False):
        """Waits for the job to end (or to stop); returns the wait status, or
        None when it did neither within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        flags = os.WNOHANG | (os.WUNTRACED if stopped else 0)
        while time.monotonic() < deadline:
            done, status = os.waitpid(pid, flags)
            if done == pid:
                return status
            time.sleep(0.01)
        return None

    def kill(self, pid):
        try:
            os.kill(pid, signal.SIGKILL)
            os.killpg(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass


def wait_until(condition, timeout, step=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


class TemporaryFolder:
    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="quintora-playback-")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)
