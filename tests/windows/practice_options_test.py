"""The practice options under wine: the same arguments, in UTF-8 from the
wide command line, give the same files and the same follow stream as on
Linux, for names in any script; the follow stream never over the score,
its failures in Windows' reasons, and labels of a score saved in the ANSI
code page."""

import json
import os
import shutil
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

    def test_the_score_is_refused_as_the_follow_stream_under_any_windows_name(self):
        song = os.path.join(self.dir, "song.qnt")
        shutil.copy(EXAMPLE, song)
        with open(song, "rb") as f:
            text = f.read()
        full = windows_path(song)
        for name in ("song.qnt", "SONG.QNT", ".\\song.qnt", "song.qnt.", full,
                     full.replace("\\", "/")):
            with self.subTest(name=name):
                done = run("quintora", "--follow", name, "song.qnt", cwd=self.dir)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.decode(), "quintora: --follow %s: it is the score "
                                 "being played; name another file\r\n" % name)
                self.assertEqual(self.read("song.qnt"), text)

    def test_a_follow_stream_that_cannot_be_written_says_why(self):
        os.mkdir(os.path.join(self.dir, "folder"))
        cases = [
            ("a missing folder", os.path.join(self.dir, "no", "f.jsonl"), 1,
             "the folder does not exist"),
            ("a folder", os.path.join(self.dir, "folder"), 1, "Is a directory"),
            ("a full disk", "/dev/full", 4, "the disk is full"),
        ]
        # A folder that cannot be written, even by root: a file system mounted
        # read-only, where mounting one is allowed.
        read_only = os.path.join(self.dir, "read-only")
        os.mkdir(read_only)
        mounted = shutil.which("mount") is not None and subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", read_only],
            stdin=subprocess.DEVNULL, capture_output=True, check=False).returncode == 0
        if mounted:
            cases.append(("a read-only folder", os.path.join(read_only, "f.jsonl"), 1,
                          "access is denied"))
        try:
            for name, target, status, why in cases:
                with self.subTest(name):
                    target = windows_path(target)
                    done = run("quintora", "--follow", target, EXAMPLE)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertEqual(done.stderr.decode(), "quintora: --follow %s: cannot write "
                                     "there: %s\r\n" % (target, why))
        finally:
            if mounted:
                subprocess.run(["umount", read_only], stdin=subprocess.DEVNULL,
                               capture_output=True, check=False)

    def test_labels_saved_in_the_ansi_code_page_are_read_in_it(self):
        song = os.path.join(self.dir, "ansi.qnt")
        with open(song, "wb") as f:
            f.write("Q 0 MÄnde 0 Mété 0 M\r\n".encode("cp1252"))
        follow = os.path.join(self.dir, "ansi.jsonl")
        done = run("quintora", "--follow", windows_path(follow), "--from", "label:été",
                   windows_path(song))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(follow, encoding="utf-8") as f:
            lines = [json.loads(line) for line in f]
        self.assertEqual([(line["measure"], line["label"]) for line in lines],
                         [(2, "été"), (3, None)])
        done = run("quintora", "--follow", windows_path(follow), windows_path(song))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(follow, encoding="utf-8") as f:
            self.assertEqual(json.loads(f.readline())["label"], "Ände")
