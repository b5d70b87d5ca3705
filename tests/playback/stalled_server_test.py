#!/usr/bin/env python3
"""The player against a sound server that stops answering (stopped with
SIGSTOP, as a hung or suspended server is) or dies (SIGKILL): the open gives
up within a few seconds with status 4, Ctrl-C ends it at once while it
waits, a song whose server stalls or dies halfway ends with status 4 and one
line within a few seconds, and a key stops such a song, with the terminal
restored.

usage: stalled_server_test.py QUINTORA [unittest arguments]"""

import os
import signal
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playback_support as support  # noqa: E402

PLAYER = None
SESSION = None


class StalledServerTest(unittest.TestCase):
    def setUp(self):
        self._folder = support.TemporaryFolder()
        self.folder = self._folder.__enter__()
        self.server = support.PulseServer(self.folder).__enter__()
        self.env = self.server.environment()
        self.song = support.write_score(self.folder, 20)
        SESSION.take_terminal_back()
        SESSION.discard_input()
        SESSION.take_output()
        self.before = SESSION.stty()
        self.jobs = []

    def tearDown(self):
        for pid in self.jobs:
            SESSION.kill(pid)
        SESSION.take_terminal_back()
        self.resume_server()
        self.server.stop()
        self._folder.__exit__(None, None, None)

    def stall_server(self):
        os.kill(self.server.pid, signal.SIGSTOP)

    def kill_server(self):
        os.kill(self.server.pid, signal.SIGKILL)
        self.server.pid = None

    def resume_server(self):
        if self.server.pid is not None:
            os.kill(self.server.pid, signal.SIGCONT)

    def start(self):
        pid = SESSION.start([PLAYER, self.song], self.env)
        self.jobs.append(pid)
        return pid

    def wait_for_exit(self, pid, timeout):
        status = SESSION.wait(pid, timeout)
        self.assertIsNotNone(status, "the player did not end")
        self.jobs.remove(pid)
        return status

    def test_an_open_that_gets_no_answer_is_status_4_within_seconds(self):
        self.stall_server()
        started = time.monotonic()
        pid = self.start()
        status = self.wait_for_exit(pid, 20)
        self.assertLess(time.monotonic() - started, 8)
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 4, status)
        output = SESSION.take_output()
        self.assertIn(b"did not answer", output)
        self.assertIn(b"exit(4)", output)
        self.assertEqual(SESSION.stty(), self.before)

    def test_ctrl_c_ends_it_at_once_while_the_open_waits(self):
        self.stall_server()
        pid = self.start()
        time.sleep(1.5)  # inside the open, which the server does not answer
        typed = time.monotonic()
        SESSION.type(b"\x03")
        status = self.wait_for_exit(pid, 5)
        self.assertLess(time.monotonic() - typed, 1)
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT, status)
        self.assertEqual(SESSION.stty(), self.before)

    def test_a_song_whose_server_stalls_or_dies_halfway_is_status_4_with_one_line(self):
        for name, end_server in (("stopped", self.stall_server), ("killed", self.kill_server)):
            with self.subTest(server=name):
                if self.server.pid is None:
                    self.server = support.PulseServer(self.folder).__enter__()
                    self.env = self.server.environment()
                pid = self.start()
                self.assertTrue(support.wait_until(SESSION.key_mode_on, 10), "no key mode")
                time.sleep(3)
                end_server()
                ended = time.monotonic()
                status = self.wait_for_exit(pid, 30)
                self.assertLess(time.monotonic() - ended, 8)
                self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 4, status)
                output = SESSION.take_output()
                self.assertEqual(output.count(b"quintora:"), 1, output)
                self.assertIn(b"exit(4)", output)
                if name == "stopped":
                    self.assertIn(b"played nothing for 5 seconds (is the sound server stalled?)",
                                  output)
                self.assertEqual(SESSION.stty(), self.before)
                self.resume_server()
                self.server.stop()

    def test_a_key_stops_a_song_whose_server_stalled_within_a_second(self):
        pid = self.start()
        self.assertTrue(support.wait_until(SESSION.key_mode_on, 10), "no key mode")
        time.sleep(1.5)
        self.stall_server()
        time.sleep(1)
        typed = time.monotonic()
        SESSION.type(b"q")
        status = self.wait_for_exit(pid, 5)
        self.assertLess(time.monotonic() - typed, 1)
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        self.assertNotIn(b"exit(", SESSION.take_output())
        self.assertEqual(SESSION.stty(), self.before)


def main():
    global PLAYER, SESSION
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PLAYER = os.path.abspath(sys.argv[1])
    support.open_standard_descriptors()
    support.ensure_not_group_leader()
    SESSION = support.TerminalSession()
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
