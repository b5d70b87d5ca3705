"""The practice options under wine: the same arguments, in UTF-8 from the
wide command line, give the same files and the same follow stream as on
Linux, for names in any script."""

import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

import windows_context  # noqa: E402
from file_names_test import NAMES, run  # noqa: E402
from wine_support import windows_path  # noqa: E402

EXAMPLE = os.path.join(ROOT, "examples", "frere_jacques.qnt")


def native(program, *args):
    return subprocess.run([windows_context.native(program), *args], capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120, check=False,
                          env=dict(os.environ, QUINTORA_OUTPUT="null"))


class PracticeOptions(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="quintora-windows-practice-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as made:
            return made.read()

    def test_a_range_and_the_stems_are_the_linux_files_under_any_name(self):
        options = ["--from", "3", "--to=label:7"]
        done = native("quintora-export", *options, "--stems", EXAMPLE,
                      os.path.join(self.dir, "linux.wav"))
        self.assertEqual(done.returncode, 0, done.stderr)
        done = native("quintora-export", *options, "--solo", "2,3", EXAMPLE,
                      os.path.join(self.dir, "linux-solo.wav"))
        self.assertEqual(done.returncode, 0, done.stderr)
        for script, name in NAMES[:3]:
            with self.subTest(script=script):
                target = windows_path(os.path.join(self.dir, name + ".wav"))
                done = run("quintora-export", *options, "--stems", EXAMPLE, target)
                self.assertEqual(done.returncode, 0, done.stderr)
                for voice in range(1, 6):
                    self.assertEqual(self.read("%s-v%d.wav" % (name, voice)),
                                     self.read("linux-v%d.wav" % voice), voice)
                done = run("quintora-export", *options, "--solo", "2,3", "--", EXAMPLE, target)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(self.read(name + ".wav"), self.read("linux-solo.wav"))

    def test_the_follow_stream_and_the_refusals_are_those_of_linux(self):
        follow = os.path.join(self.dir, "linux.jsonl")
        done = native("quintora", "--follow", follow, "--from", "2", "--mute", "1", EXAMPLE)
        self.assertEqual(done.returncode, 0, done.stderr)
        _, name = NAMES[-1]  # the mixed one: Latin, Cyrillic, CJK and an emoji
        target = os.path.join(self.dir, name + ".jsonl")
        done = run("quintora", "--follow", windows_path(target), "--from", "2", "--mute", "1",
                   EXAMPLE)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read(name + ".jsonl"), self.read("linux.jsonl"))
        for args in (["--from", "99"], ["--solo", "0"], ["--bogus"], ["--from", "4", "--to", "2"]):
            with self.subTest(args=args):
                linux = native("quintora", *args, EXAMPLE)
                windows = run("quintora", *args, EXAMPLE)
                self.assertEqual(windows.returncode, 1)
                self.assertEqual(windows.stderr.replace(b"\r\n", b"\n"), linux.stderr)
