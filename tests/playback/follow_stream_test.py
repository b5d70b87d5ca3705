#!/usr/bin/env python3
"""The follow stream against a private sound server that plays in real time,
read through a named pipe as an editor reads it: the first line arrives as
the sink plays the first sound, the others a measure apart, as the measures
are heard; and when the editor goes, the song stops with status 4 and one
line.

usage: follow_stream_test.py QUINTORA [unittest arguments]"""

import json
import os
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playback_support as support  # noqa: E402

PLAYER = None


class FollowStreamTest(unittest.TestCase):
    def setUp(self):
        self._folder = support.TemporaryFolder()
        self.folder = self._folder.__enter__()
        self.server = support.PulseServer(self.folder).__enter__()
        self.song = support.write_score(self.folder, 8)
        self.fifo = os.path.join(self.folder, "editor")
        os.mkfifo(self.fifo)

    def tearDown(self):
        self.server.stop()
        self._folder.__exit__(None, None, None)

    def start(self):
        """Without a terminal, as an editor starts it."""
        return subprocess.Popen([PLAYER, "--follow", self.fifo, self.song],
                                env=self.server.environment(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)

    def follow(self):
        """The lines as they arrive, each with the time it came."""
        player = self.start()
        arrived = []
        with open(self.fifo, encoding="utf-8") as editor:
            for line in editor:
                arrived.append((time.monotonic(), json.loads(line)))
        _, errors = player.communicate(timeout=60)
        self.assertEqual(player.returncode, 0, errors)
        self.assertGreater(len(arrived), 2)
        self.assertEqual(arrived[0][1]["measure"], 1)
        return arrived

    def test_each_line_arrives_as_its_measure_is_heard(self):
        # The server has just started: it plays its first sound a second and
        # more after the player's, and a first line before that comes a
        # measure and more before the second.
        arrived = self.follow()
        for (came, line), (next_came, next_line) in zip(arrived, arrived[1:]):
            with self.subTest(measure=next_line["measure"]):
                self.assertAlmostEqual(next_came - came, next_line["seconds"] - line["seconds"],
                                       delta=0.25)

    def test_the_first_line_arrives_with_the_first_sound(self):
        # A listener at the sink's monitor asks for a short latency, so the
        # server plays at once: no later than the line may come.
        sound = support.FirstSound(self.server)
        try:
            came, _ = self.follow()[0]
        finally:
            sound.stop()
        self.assertIsNotNone(sound.at, "the sink played nothing")
        self.assertAlmostEqual(came, sound.at, delta=0.15)

    def test_an_editor_that_goes_stops_the_song_with_one_line(self):
        player = self.start()
        with open(self.fifo, encoding="utf-8") as editor:
            self.assertEqual(json.loads(editor.readline())["measure"], 1)
        gone = time.monotonic()
        _, errors = player.communicate(timeout=60)
        # The next line, a measure on (and the server's start), fails.
        self.assertLess(time.monotonic() - gone, 8)
        self.assertEqual(player.returncode, 4, errors)
        self.assertEqual(errors.decode(), "quintora: --follow %s: cannot write there: "
                         "Broken pipe\n" % self.fifo)


def main():
    global PLAYER
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PLAYER = os.path.abspath(sys.argv[1])
    support.open_standard_descriptors()
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
