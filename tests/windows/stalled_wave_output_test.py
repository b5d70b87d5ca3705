"""quintora.exe under wine when the sound server behind wine's wave output
stops answering halfway through a song (stopped with SIGSTOP, as a hung or
suspended server is) or dies (SIGKILL): the player gives up once nothing has
played for 5 seconds, with status 4 and a one-line reason; a key, or Ctrl-C,
while the server is stalled ends it within moments, not after wine's own
waits (30 s, or never). The times are printed; the bounds checked are
generous, for a loaded machine, and far below those waits."""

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

SONG_SECONDS = 20
STALL_AFTER = 3  # seconds of the song heard before the server stops answering
GIVE_UP_AFTER = 5  # seconds without a sound played, the player's bound
# The player lets go of a stalled device within half a second; a generous
# bound for a loaded machine, far below wine's own waits.
ENDS_WITHIN = 3
STATUS_CONTROL_C_EXIT = 0xC000013A & 0xFF  # as its exit status reaches this side of wine


class ConsoleRun:
    """The player on a pseudo-terminal, which wine makes its console: keys
    typed there are console input, and standard error is the console."""

    def __init__(self, command, env):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                os.execve(command[0], command, env)
            finally:
                os._exit(127)
        self.output = bytearray()
        self.status = None
        self.ended = None

    def follow(self, seconds):
        """Reads what it shows for up to `seconds`; True once it has ended."""
        deadline = time.monotonic() + seconds
        while self.status is None and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.master, 4096)
                except OSError:
                    pass
            done, raw = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.ended = time.monotonic()
                self.status = os.waitstatus_to_exitcode(raw)
        return self.status is not None

    def type(self, data):
        os.write(self.master, data)

    def close(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)


class StalledServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="quintora-windows-stall-")
        cls.dir = cls._dir.name
        cls.song = support.write_score(cls.dir, SONG_SECONDS)
        # The first sound of a new wine prefix sets up wine's audio, and the
        # first sounds on a sound server other than the prefix's first wait
        # seconds for wine's RPC service (longer than the player waits for an
        # open): done here, with two servers as the cases have one each, so
        # that the cases time the player.
        warm_up = support.write_score(cls.dir, 1, "warm_up.qnt")
        for server_number in range(2):
            folder = os.path.join(cls.dir, "warm-up-%d" % server_number)
            with support.PulseServer(folder) as server:
                for _ in range(2):
                    subprocess.run(cls.command(warm_up),
                                   env=windows_context.PREFIX.environment(server.environment()),
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                                   check=False)

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    @staticmethod
    def command(score):
        return windows_context.PREFIX.command(windows_context.program("quintora"), score)

    def setUp(self):
        self.server = None
        self.children = []

    def tearDown(self):
        for child in self.children:
            if child.poll() is None:
                child.kill()
                child.communicate()
        self.end_server()

    def start_server(self):
        self.end_server()
        self.server = support.PulseServer(tempfile.mkdtemp(dir=self.dir)).__enter__()
        return windows_context.PREFIX.environment(self.server.environment())

    def end_server(self):
        if self.server is None:
            return
        if self.server.pid is not None:
            os.kill(self.server.pid, signal.SIGCONT)
        self.server.stop()
        self.server = None

    def stall_server(self, how):
        """Stops the server (SIGSTOP) or kills it (SIGKILL); when it happened."""
        os.kill(self.server.pid, how)
        if how == signal.SIGKILL:
            self.server.pid = None
        return time.monotonic()

    def playing(self):
        """Whether a stream plays on the server (asked only while it answers)."""
        listed = subprocess.run(["pactl", "list", "short", "sink-inputs"],
                                env=self.server.environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=10, check=False)
        return listed.returncode == 0 and listed.stdout.strip() != b""

    def stall_into_the_song(self, how):
        self.assertTrue(support.wait_until(self.playing, 30), "the song did not start")
        time.sleep(STALL_AFTER)
        return self.stall_server(how)

    def test_nothing_played_for_5_seconds_is_status_4_with_one_line(self):
        cases = [
            ("stopped into the song", signal.SIGSTOP, True),
            ("killed into the song", signal.SIGKILL, True),
            ("stopped before the start", signal.SIGSTOP, False),
        ]
        for name, how, into_the_song in cases:
            with self.subTest(name):
                child, stdout, stderr, waited = self.play_until_given_up(how, into_the_song)
                lines = stderr.decode("ascii", "replace").splitlines()
                self.assertEqual(child.returncode, 4, (stdout, stderr))
                self.assertIn(b"exit(4)", stdout)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("quintora: "), lines)
                self.assertGreater(waited, GIVE_UP_AFTER - 1.5)
                self.assertLess(waited, GIVE_UP_AFTER + ENDS_WITHIN)
                print("\n  server %s: status 4 after %.1f s: %s" % (name, waited, lines[0]),
                      flush=True)

    def play_until_given_up(self, how, into_the_song):
        """The song on a server of its own that stalls; the player, what it
        wrote, and how long it ran on after the stall."""
        env = self.start_server()
        stalled = None if into_the_song else self.stall_server(how)
        child = subprocess.Popen(self.command(self.song), env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.children.append(child)
        if into_the_song:
            stalled = self.stall_into_the_song(how)
        try:
            child.wait(timeout=GIVE_UP_AFTER + 25)
        except subprocess.TimeoutExpired:
            self.fail("the player still runs %d s after the server stalled" % (GIVE_UP_AFTER + 25))
        waited = time.monotonic() - stalled
        stdout, stderr = child.communicate()
        self.end_server()
        return child, stdout, stderr, waited

    def test_a_key_while_the_server_is_stalled_ends_it_at_once(self):
        env = self.start_server()
        run = ConsoleRun(self.command(self.song), env)
        try:
            self.assertTrue(support.wait_until(lambda: run.follow(0.05) or self.playing(), 30))
            self.assertIsNone(run.status, bytes(run.output))
            run.follow(STALL_AFTER)
            self.stall_server(signal.SIGSTOP)
            run.follow(1)
            typed = time.monotonic()
            run.type(b" ")
            self.assertTrue(run.follow(20), "the player did not end after the key")
        finally:
            run.close()
        self.assertEqual(run.status, 0, bytes(run.output))
        self.assertNotIn(b"exit(", bytes(run.output))
        self.assertLess(run.ended - typed, ENDS_WITHIN)
        print("\n  key while the server is stalled: ended %.0f ms after it"
              % (1000 * (run.ended - typed)), flush=True)

    def test_ctrl_c_while_the_server_is_stalled_ends_it_at_once(self):
        # Wine turns SIGINT into the console's CTRL_C_EVENT.
        env = self.start_server()
        child = subprocess.Popen(self.command(self.song), env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.children.append(child)
        self.stall_into_the_song(signal.SIGSTOP)
        time.sleep(1)
        child.send_signal(signal.SIGINT)
        interrupted = time.monotonic()
        try:
            child.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.fail("the player still runs 20 s after Ctrl-C")
        ended = time.monotonic()
        child.communicate()  # wine's own processes may hold the pipes a while longer
        self.assertEqual(child.returncode, STATUS_CONTROL_C_EXIT)
        self.assertLess(ended - interrupted, ENDS_WITHIN)
        print("\n  Ctrl-C while the server is stalled: ended %.0f ms after it"
              % (1000 * (ended - interrupted)), flush=True)
