#!/usr/bin/env python3
"""The player end to end through the real ALSA library, with no sound card:
`default` is redefined as a file over a null device, so what the player
plays can be compared byte for byte with what quintora-export writes.

usage: file_playback_test.py QUINTORA QUINTORA_EXPORT [unittest arguments]"""

import os
import stat
import subprocess
import sys
import threading
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playback_support as support  # noqa: E402

PLAYER = None
EXPORT = None


class FilePlayback(unittest.TestCase):
    def setUp(self):
        self._folder = support.TemporaryFolder()
        self.folder = self._folder.__enter__()
        self.heard = os.path.join(self.folder, "heard.raw")
        self.env = dict(os.environ,
                        ALSA_CONFIG_PATH=support.file_pcm_config(self.folder, self.heard))

    def tearDown(self):
        self._folder.__exit__(None, None, None)

    def play(self, score, stdin=subprocess.DEVNULL, env=None, **options):
        """Plays with no controlling terminal, as under CI or a service."""
        return subprocess.run([PLAYER, score], stdin=stdin, capture_output=True,
                              env=env or self.env, start_new_session=True, timeout=60,
                              check=False, **options)

    def heard_bytes(self):
        with open(self.heard, "rb") as heard:
            return heard.read()

    def test_plays_exactly_what_export_writes(self):
        empty = os.path.join(self.folder, "empty.qnt")
        with open(empty, "w", encoding="ascii") as out:
            out.write("/ nothing to play\n")
        cases = [
            ("an empty score", empty),
            ("shorter than one block", support.write_score(self.folder, 1)),
            ("several blocks", support.write_score(self.folder, 9)),
        ]
        for name, score in cases:
            with self.subTest(name):
                if os.path.exists(self.heard):
                    os.remove(self.heard)
                done = self.play(score)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, b"")
                self.assertNotIn(b"exit(", done.stdout)
                expected = support.exported_data(EXPORT, score, self.folder)
                heard = self.heard_bytes()
                self.assertEqual(len(heard), len(expected))
                self.assertTrue(heard == expected, "the bytes differ")

    def test_redirected_stdin_is_never_read(self):
        score = support.write_score(self.folder, 4)
        keys = os.path.join(self.folder, "list.txt")
        with open(keys, "wb") as out:
            out.write(b"q\nx y z\n\x1b[A")
        with open(keys, "rb") as stdin:
            done = self.play(score, stdin=stdin)
            self.assertEqual(os.lseek(stdin.fileno(), 0, os.SEEK_CUR), 0, "stdin was read")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(self.heard_bytes() == support.exported_data(EXPORT, score, self.folder),
                        "playback did not run to its end")

    def test_closed_standard_descriptors_are_opened_on_dev_null(self):
        # The device writes into a pipe that is read only later, so the
        # player waits, mid-song, with everything it opened still open.
        score = support.write_score(self.folder, 9)
        os.mkfifo(self.heard)

        def close_standard_descriptors():
            for descriptor in (0, 1, 2):
                os.close(descriptor)

        player = subprocess.Popen([PLAYER, score], env=self.env, start_new_session=True,
                                  preexec_fn=close_standard_descriptors)
        try:
            reader = os.open(self.heard, os.O_RDONLY)  # waits for the player's open
            descriptors = f"/proc/{player.pid}/fd"
            links = {}
            for name in os.listdir(descriptors):
                try:
                    links[int(name)] = os.readlink(os.path.join(descriptors, name))
                except OSError:
                    pass
            for descriptor in (0, 1, 2):
                self.assertEqual(links.get(descriptor), "/dev/null", links)
            self.assertIn(self.heard, links.values())
            received = bytearray()
            while chunk := os.read(reader, 65536):
                received += chunk
            os.close(reader)
            self.assertEqual(player.wait(timeout=60), 0)
        finally:
            if player.poll() is None:
                player.kill()
                player.wait()
        self.assertTrue(bytes(received) == support.exported_data(EXPORT, score, self.folder),
                        "the bytes differ")
        self.assertTrue(stat.S_ISFIFO(os.stat(self.heard).st_mode))


class NoSoundCard(unittest.TestCase):
    """`default` with no sound card behind it: exit 4 and one line saying why."""

    def check_refusal(self, env):
        with support.TemporaryFolder() as folder:
            score = support.write_score(folder, 3)
            done = subprocess.run([PLAYER, score], stdin=subprocess.DEVNULL, capture_output=True,
                                  env=env, start_new_session=True, timeout=30, check=False)
        self.assertEqual(done.returncode, 4)
        self.assertTrue(done.stdout.endswith(b"\nexit(4)\n"), done.stdout)
        lines = done.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, done.stderr)
        self.assertTrue(lines[0].startswith('quintora: cannot open the audio device "default": '),
                        lines[0])
        self.assertIn("~/.asoundrc", lines[0])
        self.assertIn("quintora-export", lines[0])

    def test_a_default_that_names_a_missing_card(self):
        with support.TemporaryFolder() as folder:
            self.check_refusal(dict(os.environ,
                                    ALSA_CONFIG_PATH=support.no_card_config(folder)))

    @unittest.skipIf(os.path.exists("/proc/asound/cards")
                     and "no soundcards" not in open("/proc/asound/cards").read(),
                     "this machine has a sound card")
    def test_the_system_configuration_on_a_machine_without_sound(self):
        # A private HOME and runtime folder: no user configuration and no
        # sound server of this user's to find.
        with support.TemporaryFolder() as folder:
            env = {key: value for key, value in os.environ.items()
                   if not key.startswith(("ALSA_", "PULSE_"))}
            env.update(HOME=folder, XDG_RUNTIME_DIR=folder)
            self.check_refusal(env)


if __name__ == "__main__":
    support.open_standard_descriptors()
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PLAYER, EXPORT = (os.path.abspath(path) for path in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
