"""quintora-export.exe and the file it writes, on Windows' terms: the target
replaced whole and only once the sound is complete, nothing left behind in
the folder, a folder, the score itself or the NUL device refused before
anything is written, and Ctrl-C during an export leaving the folder as it
was."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "playback"))

import playback_support as support  # noqa: E402
import windows_context  # noqa: E402
from wine_support import windows_path  # noqa: E402

EXAMPLE = os.path.join(ROOT, "examples", "ode_to_joy.qnt")


class ExportFile(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="quintora-windows-export-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def export(self, score, out):
        prefix = windows_context.PREFIX
        return subprocess.run(prefix.command(windows_context.program("quintora-export"), score, out),
                              env=prefix.environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120, check=False)

    def test_an_existing_target_is_replaced_whole_and_nothing_is_left_beside_it(self):
        target = os.path.join(self.dir, "song.wav")
        with open(target, "wb") as old:
            old.write(b"old contents")
        done = self.export(EXAMPLE, windows_path(target))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(target, "rb") as wav:
            self.assertEqual(wav.read(4), b"RIFF")
        self.assertEqual(os.listdir(self.dir), ["song.wav"])

    def test_a_folder_or_the_score_itself_is_refused_before_anything_is_written(self):
        score = os.path.join(self.dir, "song.qnt")
        with open(EXAMPLE, "rb") as example, open(score, "wb") as copy:
            copy.write(example.read())
        cases = [
            ("a folder", windows_path(self.dir), "Is a directory"),
            ("the score", windows_path(score), "it is the score being exported"),
            ("the score by another name", score, "it is the score being exported"),
        ]
        for name, target, reason in cases:
            with self.subTest(name):
                done = self.export(windows_path(score), target)
                self.assertEqual(done.returncode, 4)
                self.assertEqual(done.stderr.decode().splitlines()[-1],
                                 "quintora-export: cannot write %s: %s" % (target, reason))
                self.assertTrue(done.stdout.endswith(b"\r\nexit(4)\r\n"), done.stdout)
                self.assertEqual(sorted(os.listdir(self.dir)), ["song.qnt"])

    def test_the_nul_device_is_refused_it_cannot_seek(self):
        # A sound file's header is completed last; Windows' NUL cannot seek.
        done = self.export(EXAMPLE, "NUL")
        self.assertEqual(done.returncode, 4)
        self.assertEqual(done.stderr.decode().splitlines()[-1],
                         "quintora-export: cannot write NUL: a device cannot take a sound file, "
                         "whose header is completed last; name a file")

    def test_ctrl_c_during_an_export_leaves_the_folder_as_it_was(self):
        # Eight hours, a part of 30 seconds played a thousand times: long
        # enough to be caught while it is written.
        score = os.path.join(self.dir, "long.qnt")
        with open(score, "w", encoding="ascii") as out:
            out.write("P01\n" + support.score_text(30) + "R01\n" * 1000)
        target = os.path.join(self.dir, "long.wav")
        prefix = windows_context.PREFIX
        child = subprocess.Popen(
            prefix.command(windows_context.program("quintora-export"), score, target),
            env=prefix.environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        try:
            unfinished = lambda: any(name.startswith(".long.wav.") for name in os.listdir(self.dir))
            self.assertTrue(support.wait_until(unfinished, 30), "no temporary file appeared")
            child.send_signal(signal.SIGINT)  # wine: the console's CTRL_C_EVENT
            child.communicate(timeout=30)
        finally:
            if child.poll() is None:
                child.kill()
                child.communicate()
        self.assertEqual(child.returncode, 0xC000013A & 0xFF)
        time.sleep(0.2)
        self.assertEqual(sorted(os.listdir(self.dir)), ["long.qnt"])
