"""File names on Windows' terms, for the three programs under wine: names in
any script (Cyrillic, Greek, Arabic, CJK, a character outside the Basic
Multilingual Plane) as the score and as OUT, and in every message, on a
console as well as redirected; an OUT whose full path reaches Windows' limit
of 259 characters, or passes it in the long form; the trailing dots and
spaces that Windows drops from a name; device names, refused before any
work; and the messages for a closed pipe and a full disk."""

import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

import windows_context  # noqa: E402
from wine_support import run_started, windows_path  # noqa: E402

BANNER = (b"Quintora 1.0b 11K\r\n"
          b"(c) 2026 the Quintora developers; free software, no warranty\r\n"
          b"\n")
EXAMPLE = os.path.join(ROOT, "examples", "twinkle.qnt")
PROGRAMS = ["quintora", "quintora-export", "quintora-dump"]

# One name per script, each outside the ANSI code page of most systems.
NAMES = [
    ("Cyrillic", "песня"),
    ("Greek", "τραγούδι"),
    ("Arabic", "أغنية"),
    ("CJK", "歌曲"),
    ("emoji", "🎵"),
    ("mixed", "Ode — Ода 歌 🎶"),
]

DEVICE_REFUSED = "a device cannot take a sound file, whose header is completed last; name a file"

# Wine takes its command line from the UTF-8 of the locale; the player plays
# on its null output.
ENVIRONMENT = {"LC_ALL": "C.UTF-8", "QUINTORA_OUTPUT": "null",
               "WINEDLLOVERRIDES": "mscoree,mshtml=;winepulse.drv,winealsa.drv,wineoss.drv=d"}


def run(program, *args, cwd=None, stdout=None):
    """The program under wine: stdout and stderr captured (stdout also as a
    descriptor to write to)."""
    prefix = windows_context.PREFIX
    command = prefix.command(windows_context.program(program), *args)
    options = dict(env=prefix.environment(dict(os.environ, **ENVIRONMENT)), cwd=cwd,
                   stdin=subprocess.DEVNULL, timeout=120, check=False)
    if stdout is None:
        return run_started(command, **options)
    return subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE, **options)


def console_text(raw):
    """What wine's console drew on a pseudo-terminal, as text: its cursor
    steps forward are the spaces, its other escape sequences nothing."""
    text = raw.decode("utf-8", "replace")
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    return text.replace("\r", "")


def run_on_console(program, *args, cwd):
    """The program with wine's console on a pseudo-terminal; its status and
    what it drew."""
    prefix = windows_context.PREFIX
    command = prefix.command(windows_context.program(program), *args)
    environment = prefix.environment(dict(os.environ, **ENVIRONMENT))
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execve(command[0], command, environment)
        finally:
            os._exit(127)
    output = bytearray()
    status = None
    started = time.monotonic()
    try:
        while time.monotonic() - started < 60:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    data = os.read(master, 4096)
                except OSError:
                    data = b""
                output += data
                if data:
                    continue
            done, raw = os.waitpid(pid, os.WNOHANG)
            if done:
                status = os.waitstatus_to_exitcode(raw)
                break
    finally:
        if status is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)
    return status, console_text(bytes(output))


class FileNames(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="quintora-windows-names-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def write(self, name, contents):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as out:
            out.write(contents)
        return path

    def example(self, name):
        with open(EXAMPLE, "rb") as example:
            return self.write(name, example.read())

    def test_a_score_of_any_name_is_read_by_every_program_and_named_in_its_messages(self):
        for script, name in NAMES:
            faulty = windows_path(self.write(name + ".qnt", b"Q0\n x"))
            missing = windows_path(os.path.join(self.dir, name + " missing.qnt"))
            for program in PROGRAMS:
                with self.subTest(script=script, program=program):
                    extra = [windows_path(os.path.join(self.dir, "out.wav"))] \
                        if program == "quintora-export" else []
                    done = run(program, faulty, *extra)
                    self.assertEqual(done.returncode, 3, done.stderr)
                    self.assertTrue(done.stderr.decode().startswith(
                        "%s: %s:2:2: error 2: " % (program, faulty)), done.stderr)
                    done = run(program, missing, *extra)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertEqual(done.stderr.decode(), "%s: cannot open %s: "
                                     "No such file or directory\r\n" % (program, missing))

    def test_a_score_of_any_name_lists_and_exports_as_one_of_a_plain_name(self):
        plain = self.example("plain.qnt")
        listing = run("quintora-dump", plain)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        for script, name in NAMES:
            with self.subTest(script=script):
                score = self.example(name + ".qnt")
                done = run("quintora-dump", windows_path(score))
                self.assertEqual((done.returncode, done.stdout), (0, listing.stdout), done.stderr)
                done = run("quintora", score)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith(BANNER + b"/ Twinkle"), done.stdout)

    def test_an_out_of_any_name_is_written_under_that_name(self):
        score = self.example("song.qnt")
        expected = {}
        for kind in ("wav", "flac"):
            done = run("quintora-export", score, os.path.join(self.dir, "plain." + kind))
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(self.dir, "plain." + kind), "rb") as made:
                expected[kind] = made.read()
        for script, name in NAMES:
            for kind in ("wav", "flac"):
                with self.subTest(script=script, kind=kind):
                    target = os.path.join(self.dir, "%s.%s" % (name, kind))
                    done = run("quintora-export", score, windows_path(target))
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stderr, b"")
                    with open(target, "rb") as made:
                        self.assertEqual(made.read(), expected[kind])
                    os.remove(target)
                    self.assertEqual(sorted(os.listdir(self.dir)),
                                     ["plain.flac", "plain.wav", "song.qnt"])

    def test_an_out_of_any_name_is_named_in_the_message_that_refuses_it(self):
        score = self.example("song.qnt")
        for script, name in NAMES:
            with self.subTest(script=script):
                folder = os.path.join(self.dir, name)
                os.mkdir(folder)
                done = run("quintora-export", score, windows_path(folder))
                self.assertEqual(done.returncode, 4)
                self.assertEqual(done.stderr.decode(), "quintora-export: cannot write %s: "
                                 "Is a directory\r\n" % windows_path(folder))

    def test_names_on_a_console_are_shown_as_they_are(self):
        # Wine's console draws on its pseudo-terminal in the locale's UTF-8,
        # a line of 80 columns at most (a name relative to the current folder
        # keeps the message within one), and each half of a surrogate pair as
        # U+FFFD: the names outside the Basic Multilingual Plane cannot be
        # seen whole there.
        for script, name in NAMES:
            if any(ord(character) > 0xFFFF for character in name):
                continue
            with self.subTest(script=script):
                status, text = run_on_console("quintora-dump", name + ".qnt", cwd=self.dir)
                self.assertEqual(status, 1, text)
                self.assertIn("quintora-dump: cannot open %s.qnt: No such file or directory\n"
                              % name, text)

    def test_an_out_whose_full_path_reaches_the_limit_is_written(self):
        # Up to 259 characters, typed whole or relative to the current
        # folder; the temporary file beside it has a longer name still.
        score = self.example("song.qnt")
        for length in (253, 256, 259):
            with self.subTest(length=length):
                folder = os.path.join(self.dir, "f" * 100)
                os.makedirs(folder, exist_ok=True)
                name = "n" * (length - len(windows_path(folder)) - 1 - 4) + ".wav"
                target = os.path.join(folder, name)
                self.assertEqual(len(windows_path(target)), length)
                for typed, cwd in ((windows_path(target), None), (name, folder)):
                    done = run("quintora-export", score, typed, cwd=cwd)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(os.listdir(folder), [name])
                    os.remove(target)
        # Past it, in the long form (\\?\): a long folder, and a name of 255
        # characters, the most a folder holds, which leaves the temporary
        # file no room for a longer one.
        cases = [
            ("a long folder", os.path.join(self.dir, "g" * 200, "h" * 100 + ".wav")),
            ("a name of 255 characters", os.path.join(self.dir, "n", "n" * 251 + ".wav")),
        ]
        for case, target in cases:
            with self.subTest(case):
                os.makedirs(os.path.dirname(target), exist_ok=True)
                self.assertGreater(len(windows_path(target)), 259)
                done = run("quintora-export", score, "\\\\?\\" + windows_path(target))
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(target, "rb") as made:
                    self.assertEqual(made.read(4), b"RIFF")
                self.assertEqual(os.listdir(os.path.dirname(target)), [os.path.basename(target)])
                os.remove(target)

    def test_the_format_is_that_of_the_name_windows_creates(self):
        # Windows drops the trailing dots and spaces of a name.
        score = self.example("song.qnt")
        cases = [("a.flac.", "a.flac", b"fLaC"), ("a.flac ", "a.flac", b"fLaC"),
                 ("a.FLAC. .", "a.FLAC", b"fLaC"), ("a.wav.", "a.wav", b"RIFF"),
                 ("a.mid.", "a.mid", b"MThd"), ("a.MIDI ", "a.MIDI", b"MThd")]
        for number, (typed, created, magic) in enumerate(cases):
            with self.subTest(typed=typed):
                folder = os.path.join(self.dir, str(number))
                os.mkdir(folder)
                done = run("quintora-export", score, typed, cwd=folder)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(os.listdir(folder), [created])
                with open(os.path.join(folder, created), "rb") as made:
                    self.assertEqual(made.read(4), magic)

    def test_stems_are_named_after_the_name_windows_creates(self):
        score = self.example("song.qnt")
        cases = [("song.flac.", "song-v%d.flac", b"fLaC"), ("c.ogg..", "c-v%d.ogg", b"OggS"),
                 ("d.mp3. .", "d-v%d.mp3", b"\xff\xe3"), ("e.WAV ", "e-v%d.WAV", b"RIFF")]
        for number, (typed, stem, magic) in enumerate(cases):
            with self.subTest(typed=typed):
                folder = os.path.join(self.dir, str(number))
                os.mkdir(folder)
                done = run("quintora-export", "--stems", score, typed, cwd=folder)
                self.assertEqual(done.returncode, 0, done.stderr)
                names = [stem % voice for voice in range(1, 6)]
                self.assertEqual(sorted(os.listdir(folder)), names)
                for name in names:
                    with open(os.path.join(folder, name), "rb") as made:
                        self.assertEqual(made.read(len(magic)), magic, name)

    def test_a_refused_ending_is_named_as_windows_creates_it(self):
        score = self.example("song.qnt")
        for typed, ending in [("x.aiff.", ".aiff"), ("x.m4a ", ".m4a"), ("x.WMA. .", ".WMA")]:
            with self.subTest(typed=typed):
                done = run("quintora-export", score, typed, cwd=self.dir)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.decode(), "quintora-export: cannot write %s: a %s "
                                 "file is not written here; name a .wav, .flac, .ogg, .opus or "
                                 ".mp3 file, or a .mid file for the notes\r\n" % (typed, ending))
                self.assertEqual(os.listdir(self.dir), ["song.qnt"])

    def test_a_device_is_refused_before_any_work(self):
        # The score has a fault: had it been compiled, it would say so.
        score = self.write("song.qnt", b"Q0\n x")
        devices = ["CON", "PRN", "AUX", "NUL", "COM1", "LPT1", "lpt9.wav", "nul.flac", "con .wav",
                   "nul.mid",
                   "CONIN$", "CONOUT$", "\\\\.\\NUL", "\\\\.\\pipe\\quintora",
                   windows_path(os.path.join(self.dir, "aux.wav"))]
        for device in devices:
            with self.subTest(device=device):
                done = run("quintora-export", score, device, cwd=self.dir)
                self.assertEqual(done.returncode, 4)
                self.assertEqual(done.stdout, BANNER + b"\r\nexit(4)\r\n")
                self.assertEqual(done.stderr.decode(), "quintora-export: cannot write %s: %s\r\n"
                                 % (device, DEVICE_REFUSED))
                self.assertEqual(os.listdir(self.dir), ["song.qnt"])
        # Nor are the stems named after one.
        for device in ["NUL", "nul.wav", "CON.flac.", "\\\\.\\NUL"]:
            with self.subTest(stems=device):
                done = run("quintora-export", "--stems", score, device, cwd=self.dir)
                self.assertEqual(done.returncode, 4)
                self.assertEqual(done.stdout, BANNER + b"\r\nexit(4)\r\n")
                self.assertEqual(done.stderr.decode(), "quintora-export: cannot write --stems "
                                 "beside %s: it is a device, not a file to name each voice's file "
                                 "after; name a file (song.wav gives song-v1.wav to song-v5.wav)"
                                 "\r\n" % device)
                self.assertEqual(os.listdir(self.dir), ["song.qnt"])

    def test_a_closed_pipe_is_said_plainly(self):
        score = self.example("song.qnt")
        reader, writer = os.pipe()
        os.close(reader)
        try:
            done = run("quintora-dump", score, stdout=writer)
        finally:
            os.close(writer)
        self.assertEqual(done.returncode, 4)
        self.assertEqual(done.stderr.decode(), "quintora-dump: cannot write standard output: "
                         "the pipe was closed by the program reading it\r\n")

    def test_a_full_disk_is_said_plainly_and_leaves_nothing(self):
        # A small file system of its own; mounting one needs the right to.
        disk = os.path.join(self.dir, "disk")
        os.mkdir(disk)
        if shutil.which("mount") is None or subprocess.run(
                ["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", disk],
                stdin=subprocess.DEVNULL, capture_output=True, check=False).returncode != 0:
            self.skipTest("cannot mount a small file system here")
        try:
            score = self.example("song.qnt")
            for kind in ("wav", "flac"):
                with self.subTest(kind=kind):
                    target = windows_path(os.path.join(disk, "song." + kind))
                    done = run("quintora-export", score, target)
                    self.assertEqual(done.returncode, 4)
                    self.assertEqual(done.stderr.decode(), "quintora-export: cannot write %s: "
                                     "the disk is full\r\n" % target)
                    self.assertEqual(os.listdir(disk), [])
        finally:
            subprocess.run(["umount", disk], stdin=subprocess.DEVNULL, capture_output=True,
                           check=False)
