"""quintora.exe playing in real time under wine: through wine's own sound
output (its PulseAudio driver) to a private sound server's null sink, for the
song's length, with status 0; a key typed on wine's console (a
pseudo-terminal, which wine turns into console input records) stops it with
status 0, the status line shown meanwhile; Ctrl-C stops the sound at once.
The CPU figures are printed, not judged: the player's own thread, and the
whole process with wine's audio threads.

Wine's console gives a typed character only, so which keys count (never a
modifier or lock key alone, never a key going up) is tested on every system
through a test console: tests/driver/console_key_test.cpp."""

import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "playback"))

import playback_support as support  # noqa: E402
import windows_context  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def thread_times(pid):
    """CPU seconds of each thread of `pid`, by thread id."""
    times = {}
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return times
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        times[int(task)] = (int(fields[11]) + int(fields[12])) / TICKS
    return times


class Playback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="quintora-windows-play-")
        cls.dir = cls._dir.name
        cls.server = support.PulseServer(cls.dir)
        cls.server.__enter__()
        # The first sound of a new wine prefix sets up wine's audio first,
        # which takes seconds: done here, so that the cases time the player.
        warm_up = support.write_score(cls.dir, 1, "warm_up.qnt")
        subprocess.run(windows_context.PREFIX.command(windows_context.program("quintora"), warm_up),
                       env=windows_context.PREFIX.environment(cls.server.environment()),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120, check=False)

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)
        cls._dir.cleanup()

    def environment(self):
        return windows_context.PREFIX.environment(self.server.environment())

    def playing(self):
        """Whether a stream is playing on the sound server."""
        listed = subprocess.run(["pactl", "list", "short", "sink-inputs"],
                                env=self.server.environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=10, check=False)
        return listed.returncode == 0 and listed.stdout.strip() != b""

    def command(self, score):
        return windows_context.PREFIX.command(windows_context.program("quintora"), score)

    def test_plays_for_the_songs_length_on_wines_sound_output(self):
        seconds = 12
        score = support.write_score(self.dir, seconds)
        started = time.monotonic()
        child = subprocess.Popen(self.command(score), env=self.environment(),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        # The player's own thread is the process's first; the others are
        # wine's (its wave output thread, the sound server client's).
        last = {}
        while child.poll() is None:
            last.update(thread_times(child.pid) or {})
            time.sleep(0.2)
        wall = time.monotonic() - started
        _, stderr = child.communicate()
        self.assertEqual(child.returncode, 0, stderr)
        self.assertGreater(wall, seconds - 1)
        own = last.get(child.pid, 0.0)
        total = sum(last.values())
        print("\n  playback under wine: %.1f s wall for a %d s song; the player's thread %.2f s "
              "CPU (%.2f%%), the whole process with wine's audio threads %.2f s (%.2f%%)"
              % (wall, seconds, own, 100 * own / wall, total, 100 * total / wall), flush=True)

    def test_ctrl_c_stops_the_sound_at_once_and_ends_as_windows_ends_it(self):
        # Wine turns SIGINT into the console's CTRL_C_EVENT; its exit status
        # reaches this side as the low byte of STATUS_CONTROL_C_EXIT. Now and
        # then wine itself dies of a POSIX signal while it ends the process
        # (a status below 0 here, which no Windows program can give): that
        # run says nothing of the player and is made once more.
        score = support.write_score(self.dir, 60, "interrupted.qnt")
        for attempt in range(2):
            child = subprocess.Popen(self.command(score), env=self.environment(),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
            try:
                self.assertTrue(support.wait_until(self.playing, 30), "the song did not start")
                time.sleep(1)
                child.send_signal(signal.SIGINT)
                interrupted = time.monotonic()
                self.assertTrue(support.wait_until(lambda: not self.playing(), 5),
                                "the sound went on after Ctrl-C")
                silent = time.monotonic()
                child.communicate(timeout=30)
            finally:
                if child.poll() is None:
                    child.kill()
                    child.communicate()
            if child.returncode >= 0 or attempt == 1:
                break
            print("\n  (wine itself died of signal %d: once more)" % -child.returncode, flush=True)
        self.assertEqual(child.returncode, 0xC000013A & 0xFF)
        print("\n  Ctrl-C under wine: the sound stopped %.0f ms after it"
              % (1000 * (silent - interrupted)), flush=True)

    def test_a_key_on_wines_console_stops_playback(self):
        score = support.write_score(self.dir, 60, "long.qnt")
        pid, master = pty.fork()
        if pid == 0:
            try:
                os.execve(self.command(score)[0], self.command(score), self.environment())
            finally:
                os._exit(127)
        output = bytearray()
        started = time.monotonic()
        typed = None
        status = None
        try:
            while time.monotonic() - started < 40:
                ready, _, _ = select.select([master], [], [], 0.1)
                if ready:
                    try:
                        data = os.read(master, 4096)
                    except OSError:
                        data = b""
                    output += data
                if typed is None and time.monotonic() - started > 2 and self.playing():
                    os.write(master, b" ")
                    typed = time.monotonic()
                done, raw = os.waitpid(pid, os.WNOHANG)
                if done:
                    status = os.waitstatus_to_exitcode(raw)
                    ended = time.monotonic()
                    break
        finally:
            if status is None:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(master)
        self.assertIsNotNone(typed, bytes(output))
        self.assertEqual(status, 0, bytes(output))
        self.assertLess(ended - typed, 10)
        # The status line, on the console's standard error, with the hint.
        self.assertIn(b"0:00 / 1:0", bytes(output))
        self.assertIn(b"press any key to stop", bytes(output))
        print("\n  key abort under wine: %.0f ms from the key to the end" % (1000 * (ended - typed)),
              flush=True)
