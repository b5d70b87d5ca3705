#!/usr/bin/env python3
"""The player on a device that plays in real time: a private sound server
with a null sink, reached through ALSA's pulse plugin. Run by CI after the
unit tests (it loads every core for a while, which would disturb tests
running beside it).

- gapless: with every core busy, what the sink played is the song, whole and
  unbroken, byte for byte;
- an underrun (the player stopped for two seconds) is recovered and counted,
  and the song plays on to its end;
- a sound server that goes away mid-song is exit 4 with one line, not a hang.

usage: realtime_check.py QUINTORA QUINTORA_EXPORT [unittest arguments]"""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playback_support as support  # noqa: E402

PLAYER = None
EXPORT = None


def busy_loops(count, seconds):
    """`count` processes that each keep a core busy, for `seconds` at most."""
    return [subprocess.Popen(
        [sys.executable, "-c",
         f"import time\nend = time.monotonic() + {seconds}\n"
         "while time.monotonic() < end:\n    pass\n"])
        for _ in range(count)]


def stop_all(processes):
    for process in processes:
        if process.poll() is None:
            process.kill()
        process.wait()


def unbroken_share(recorded, song):
    """How much of the song the recording holds as one unbroken run, as a
    share of the song: the recording may begin a little late (the recorder
    starts with the sink's first delivery), but from where it aligns with
    the song to the song's end, every byte must follow without a gap."""
    probe = song[len(song) // 2:len(song) // 2 + 4096]
    found = recorded.find(probe)
    if found < 0:
        return 0.0
    shift = found - len(song) // 2  # recorded[i] == song[i - shift]
    first = max(0, -shift)          # first song byte the recording can hold
    heard = recorded[first + shift:shift + len(song)]
    if heard != song[first:first + len(heard)] or first + len(heard) != len(song):
        return 0.0
    return len(heard) / len(song)


class RealTime(unittest.TestCase):
    def setUp(self):
        self._folder = support.TemporaryFolder()
        self.folder = self._folder.__enter__()

    def tearDown(self):
        self._folder.__exit__(None, None, None)

    def play(self, server, score, **options):
        return subprocess.Popen([PLAYER, score], env=server.environment(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True, **options)

    def test_gapless_while_every_core_is_busy(self):
        score = support.write_score(self.folder, 12)
        song = support.exported_data(EXPORT, score, self.folder)
        recording = os.path.join(self.folder, "recorded.raw")
        with support.PulseServer(self.folder, exact=True) as server:
            recorder = server.record(recording)
            cores = len(os.sched_getaffinity(0))
            load = busy_loops(cores, 40)
            try:
                time.sleep(0.5)
                player = self.play(server, score)
                out, err = player.communicate(timeout=60)
                time.sleep(0.5)
            finally:
                stop_all(load)
                recorder.terminate()
                recorder.wait()
        self.assertEqual(player.returncode, 0, err)
        self.assertEqual(err, b"", "the player met an underrun")
        with open(recording, "rb") as recorded:
            share = unbroken_share(recorded.read(), song)
        print(f"\n  with all {cores} cores busy, the sink played {share:.1%} of the song "
              "as one unbroken run (the rest is before the recorder's first delivery)",
              file=sys.stderr)
        self.assertGreater(share, 0.9, "the sound the sink played has a gap or differs")

    def test_an_underrun_is_recovered_and_counted(self):
        score = support.write_score(self.folder, 6)
        with support.PulseServer(self.folder) as server:
            player = self.play(server, score)
            time.sleep(3)
            player.send_signal(signal.SIGSTOP)  # the buffer runs dry meanwhile
            time.sleep(2)
            player.send_signal(signal.SIGCONT)
            out, err = player.communicate(timeout=60)
        self.assertEqual(player.returncode, 0, err)
        self.assertNotIn(b"exit(", out)
        self.assertEqual(err, b"quintora: the sound broke off 1 time (the device ran dry)\n")

    def test_a_sound_server_that_goes_away_is_exit_4(self):
        score = support.write_score(self.folder, 20)
        with support.PulseServer(self.folder) as server:
            player = self.play(server, score)
            time.sleep(3)
            server.stop()
            try:
                out, err = player.communicate(timeout=15)
            except subprocess.TimeoutExpired:
                player.kill()
                player.communicate()
                self.fail("the player hangs on a device that is gone")
        self.assertEqual(player.returncode, 4, err)
        self.assertTrue(out.endswith(b"\nexit(4)\n"), out[-40:])
        lines = err.decode().splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("quintora: the audio device failed during playback: "),
                        lines[0])


if __name__ == "__main__":
    support.open_standard_descriptors()
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PLAYER, EXPORT = (os.path.abspath(path) for path in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
