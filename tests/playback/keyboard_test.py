#!/usr/bin/env python3
"""The player's keyboard and terminal, on a pseudo-terminal that is its
controlling terminal, with a private sound server that plays in real time.
This process leads the session and runs the player as a job, as a shell
would, but never puts the terminal's mode back itself: `stty -a` must read
the same before and after every way out because the player restored it.

usage: keyboard_test.py QUINTORA [unittest arguments]"""

import os
import signal
import sys
import termios
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playback_support as support  # noqa: E402

PLAYER = None
SESSION = None
SONG_SECONDS = 12  # long enough that no case below ends by itself, except where meant


class KeyboardTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._folder = support.TemporaryFolder()
        cls.folder = cls._folder.__enter__()
        cls.server = support.PulseServer(cls.folder).__enter__()
        cls.env = cls.server.environment()
        cls.song = support.write_score(cls.folder, SONG_SECONDS)
        cls.short_song = support.write_score(cls.folder, 2)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls._folder.__exit__(None, None, None)

    def setUp(self):
        SESSION.take_terminal_back()
        SESSION.discard_input()
        SESSION.take_output()
        self.before = SESSION.stty()
        self.assertNotIn("-icanon", self.before.split())
        self.mode = termios.tcgetattr(SESSION.slave)
        self.jobs = []

    def tearDown(self):
        for pid in self.jobs:
            SESSION.kill(pid)
        SESSION.take_terminal_back()
        # A player that failed a case must not leave the next case a
        # terminal in its mode.
        termios.tcsetattr(SESSION.slave, termios.TCSANOW, self.mode)

    def start(self, song=None, **options):
        pid = SESSION.start([PLAYER, song or self.song], self.env, **options)
        self.jobs.append(pid)
        return pid

    def start_playing(self, **options):
        """Starts the player and waits until it has put the terminal in key
        mode: playback has begun."""
        pid = self.start(**options)
        self.assertTrue(support.wait_until(SESSION.key_mode_on, 10), "no key mode")
        return pid

    def wait_for_exit(self, pid, timeout):
        status = SESSION.wait(pid, timeout)
        self.assertIsNotNone(status, "the player did not end")
        self.jobs.remove(pid)
        return status

    def assertTerminalAsBefore(self):
        self.assertEqual(SESSION.stty(), self.before)

    def assertKeyAbort(self, status, output):
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        self.assertNotIn(b"exit(", output)

    def test_a_key_stops_playback(self):
        pid = self.start_playing()
        time.sleep(1)
        typed = time.monotonic()
        SESSION.type(b"q")
        status = self.wait_for_exit(pid, 5)
        self.assertLess(time.monotonic() - typed, SONG_SECONDS / 2)
        self.assertKeyAbort(status, SESSION.take_output())
        self.assertTerminalAsBefore()
        self.assertEqual(SESSION.pending_input(), 0)

    def test_a_key_that_sends_a_sequence_is_taken_whole(self):
        for name, press in (("cursor up", b"\x1b[A"), ("F5", b"\x1b[15~"), ("F1", b"\x1bOP")):
            with self.subTest(name):
                pid = self.start_playing()
                time.sleep(0.5)
                SESSION.type(press)
                self.assertKeyAbort(self.wait_for_exit(pid, 5), SESSION.take_output())
                self.assertEqual(SESSION.pending_input(), 0, "part of the sequence was left")
                self.assertTerminalAsBefore()

    def test_a_key_typed_before_playback_stops_it_at_the_first_look(self):
        # Typed before the player even starts, in the terminal's normal mode:
        # only a mode change that keeps pending input lets the player see it.
        SESSION.type(b"x")
        started = time.monotonic()
        pid = self.start()
        status = self.wait_for_exit(pid, SONG_SECONDS)
        self.assertLess(time.monotonic() - started, SONG_SECONDS / 2)
        self.assertKeyAbort(status, SESSION.take_output())
        self.assertEqual(SESSION.pending_input(), 0)
        self.assertTerminalAsBefore()

    def test_ctrl_c_ends_with_the_interrupt(self):
        pid = self.start_playing()
        time.sleep(0.5)
        SESSION.type(b"\x03")
        status = self.wait_for_exit(pid, 5)
        # Killed by SIGINT: a shell reports status 130.
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT, status)
        self.assertEqual(128 + os.WTERMSIG(status), 130)
        self.assertTerminalAsBefore()

    def test_signals_that_end_it_restore_the_terminal_first(self):
        # Every catchable signal whose default ends the process: the terminal
        # is put back and the status line erased, then the signal ends it.
        for name, number in (("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP),
                             ("SIGQUIT", signal.SIGQUIT), ("SIGPIPE", signal.SIGPIPE),
                             ("SIGUSR1", signal.SIGUSR1), ("SIGUSR2", signal.SIGUSR2),
                             ("SIGALRM", signal.SIGALRM), ("SIGXFSZ", signal.SIGXFSZ),
                             ("SIGRTMIN+3", signal.SIGRTMIN + 3), ("SIGRTMAX", signal.SIGRTMAX)):
            with self.subTest(name):
                pid = self.start_playing()
                time.sleep(0.3)
                os.kill(pid, number)
                status = self.wait_for_exit(pid, 5)
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == number, status)
                self.assertTerminalAsBefore()
                output = SESSION.take_output()
                self.assertIn(b"press any key to stop", output)
                self.assertTrue(output.endswith(b"\r\x1b[K"), output[-80:])

    def test_a_device_that_refuses_is_exit_4_with_the_terminal_restored(self):
        env = dict(self.env, ALSA_CONFIG_PATH=support.no_card_config(self.folder))
        pid = SESSION.start([PLAYER, self.song], env)
        self.jobs.append(pid)
        status = self.wait_for_exit(pid, 10)
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 4, status)
        self.assertIn(b"exit(4)", SESSION.take_output())
        self.assertTerminalAsBefore()

    def test_ctrl_z_restores_the_terminal_and_fg_resumes(self):
        pid = self.start_playing()
        time.sleep(0.5)
        SESSION.type(b"\x1a")
        status = SESSION.wait(pid, 5, stopped=True)
        self.assertTrue(status is not None and os.WIFSTOPPED(status), status)
        SESSION.take_terminal_back()
        self.assertTerminalAsBefore()  # restored while suspended
        # fg: the terminal goes back to the job, which is continued.
        SESSION.give_terminal(pid)
        os.killpg(pid, signal.SIGCONT)
        self.assertTrue(support.wait_until(SESSION.key_mode_on, 5), "key mode not set again")
        SESSION.type(b"q")
        self.assertKeyAbort(self.wait_for_exit(pid, 5), SESSION.take_output())
        self.assertTerminalAsBefore()

    def test_brought_to_the_foreground_without_sigcont_it_takes_keys(self):
        # A job that runs gets no SIGCONT when fg brings it to the front.
        def started_with_ampersand():
            pid = self.start(foreground=False)
            time.sleep(0.5)
            self.assertFalse(SESSION.key_mode_on(), "key mode from the background")
            return pid

        def stopped_then_bg():
            pid = self.start_playing()
            time.sleep(0.3)
            SESSION.type(b"\x1a")
            self.assertTrue(os.WIFSTOPPED(SESSION.wait(pid, 5, stopped=True)))
            SESSION.take_terminal_back()
            os.killpg(pid, signal.SIGCONT)  # bg
            time.sleep(0.5)
            self.assertTerminalAsBefore()
            return pid

        for name, start in (("started with &, then fg", started_with_ampersand),
                            ("Ctrl-Z, bg, then fg", stopped_then_bg)):
            with self.subTest(name):
                pid = start()
                SESSION.give_terminal(pid)  # fg, and no SIGCONT
                self.assertTrue(support.wait_until(SESSION.key_mode_on, 3), "no key mode")
                SESSION.type(b"q")
                self.assertKeyAbort(self.wait_for_exit(pid, 5), SESSION.take_output())
                self.assertTerminalAsBefore()
                SESSION.take_terminal_back()

    def test_two_players_on_one_terminal_leave_it_as_before_the_first(self):
        # As `sh -c 'quintora a & sleep 1; quintora b'` or `quintora a | quintora b`
        # run them: two players in one job, both in the foreground. Whichever
        # ends first, the other keeps taking keys, and the terminal ends as it
        # was before the first began.
        for name, first_to_end in (("the first ends first", 0), ("the second ends first", 1)):
            with self.subTest(name):
                first = self.start_playing()
                time.sleep(0.5)
                second = self.start(group=first)
                time.sleep(1)
                players = [first, second]
                ending, staying = players[first_to_end], players[1 - first_to_end]
                os.kill(ending, signal.SIGTERM)
                self.wait_for_exit(ending, 5)
                # The one still playing has key mode again, at its next look.
                self.assertTrue(support.wait_until(SESSION.key_mode_on, 3),
                                "the player still playing lost its keys")
                os.kill(staying, signal.SIGTERM)
                self.wait_for_exit(staying, 5)
                self.assertTerminalAsBefore()
                SESSION.take_output()

    def test_a_pause_with_ctrl_z_is_not_the_device_running_dry(self):
        pid = self.start_playing()
        time.sleep(1)
        SESSION.type(b"\x1a")
        self.assertTrue(os.WIFSTOPPED(SESSION.wait(pid, 5, stopped=True)))
        SESSION.take_terminal_back()
        time.sleep(3)  # longer than the device holds: it runs dry
        SESSION.give_terminal(pid)
        os.killpg(pid, signal.SIGCONT)  # fg
        self.assertTrue(support.wait_until(SESSION.key_mode_on, 5), "key mode not set again")
        time.sleep(1)
        SESSION.type(b"q")
        status = self.wait_for_exit(pid, 5)
        output = SESSION.take_output()
        self.assertKeyAbort(status, output)
        self.assertNotIn(b"ran dry", output)
        self.assertTerminalAsBefore()

    def test_continued_in_the_background_it_leaves_the_terminal_alone(self):
        pid = self.start_playing()
        time.sleep(0.5)
        SESSION.type(b"\x1a")
        self.assertTrue(os.WIFSTOPPED(SESSION.wait(pid, 5, stopped=True)))
        SESSION.take_terminal_back()
        os.killpg(pid, signal.SIGCONT)  # bg
        time.sleep(1)
        self.assertTerminalAsBefore()
        SESSION.type(b"k")
        time.sleep(0.5)
        self.assertEqual(SESSION.pending_input(), 1, "a background job read a key")
        self.assertIsNone(SESSION.wait(pid, 0.1), "the job ended or stopped in the background")
        SESSION.give_terminal(pid)  # fg
        os.killpg(pid, signal.SIGCONT)
        self.assertKeyAbort(self.wait_for_exit(pid, 5), SESSION.take_output())
        self.assertTerminalAsBefore()

    def test_started_in_the_background_it_plays_to_the_end_untouched(self):
        pid = self.start(song=self.short_song, foreground=False)
        time.sleep(0.5)
        SESSION.type(b"k")
        status = self.wait_for_exit(pid, 30)
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        self.assertEqual(SESSION.pending_input(), 1, "a background job read a key")
        self.assertTerminalAsBefore()

    def test_redirected_stdin_is_not_read_and_playback_runs_to_its_end(self):
        keys = os.path.join(self.folder, "list.txt")
        with open(keys, "wb") as out:
            out.write(b"q\nanything at all\n")
        with open(keys, "rb") as stdin:
            started = time.monotonic()
            pid = self.start(song=self.short_song, stdin=stdin.fileno())
            status = self.wait_for_exit(pid, 30)
            self.assertEqual(os.lseek(stdin.fileno(), 0, os.SEEK_CUR), 0, "stdin was read")
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        self.assertGreater(time.monotonic() - started, 2)  # the whole song was heard
        self.assertTerminalAsBefore()

    def test_status_line_on_the_terminal_is_erased_at_the_end(self):
        pid = self.start(song=self.short_song)
        status = self.wait_for_exit(pid, 30)
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        output = SESSION.take_output()
        self.assertIn(b"press any key to stop", output)
        self.assertRegex(output, rb"\r0:0\d / 0:02  part 1 of 1  press any key to stop\x1b\[K")
        self.assertTrue(output.endswith(b"\r\x1b[K"), output[-80:])
        self.assertTerminalAsBefore()


if __name__ == "__main__":
    support.open_standard_descriptors()
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PLAYER = os.path.abspath(sys.argv[1])
    support.ensure_not_group_leader()
    SESSION = support.TerminalSession()
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
