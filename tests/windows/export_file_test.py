"""quintora-export.exe and the file it writes, on Windows' terms: the target
replaced whole and only once the sound is complete, nothing left behind in
the folder, for every format; a folder, the score itself or the NUL device
refused before anything is written; Ctrl-C during an export leaving the
folder as it was, for every format; and the lossy files (Ogg Vorbis, Opus,
MP3) decoded by Debian's decoders to the sound's length, following it."""

import math
import os
import signal
import struct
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
FORMATS = [".wav", ".flac", ".ogg", ".opus", ".mp3"]
# The decoder of each lossy format (IN and OUT stand for the files) and the
# least correlation of each channel with the WAV's sound.
DECODERS = {
    ".ogg": (["oggdec", "-Q", "-o", "OUT", "IN"], 0.99),
    ".opus": (["opusdec", "--quiet", "IN", "OUT"], 0.9),
    ".mp3": (["mpg123", "-q", "-w", "OUT", "IN"], 0.99),
}


def correlation(xs, ys):
    n = min(len(xs), len(ys))
    mx, my = sum(xs[:n]) / n, sum(ys[:n]) / n
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs[:n], ys[:n]))
    sxx = sum((x - mx) ** 2 for x in xs[:n])
    syy = sum((y - my) ** 2 for y in ys[:n])
    return sxy / math.sqrt(sxx * syy)


def wav_format(path):
    """Channels, rate and bits of a RIFF WAVE file's fmt chunk."""
    with open(path, "rb") as wav:
        raw = wav.read()
    position = 12
    while position + 8 <= len(raw):
        size = struct.unpack("<I", raw[position + 4:position + 8])[0]
        if raw[position:position + 4] == b"fmt ":
            channels, rate = struct.unpack("<HI", raw[position + 10:position + 16])
            bits = struct.unpack("<H", raw[position + 22:position + 24])[0]
            return channels, rate, bits
        position += 8 + size + (size & 1)
    raise ValueError(f"{path}: no fmt chunk")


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
        magic = {".wav": b"RIFF", ".flac": b"fLaC", ".ogg": b"OggS", ".opus": b"OggS",
                 ".mp3": b"\xff"}
        for extension in FORMATS:
            with self.subTest(extension):
                target = os.path.join(self.dir, "song" + extension)
                with open(target, "wb") as old:
                    old.write(b"old contents")
                done = self.export(EXAMPLE, windows_path(target))
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(target, "rb") as written:
                    self.assertEqual(written.read(len(magic[extension])), magic[extension])
                self.assertEqual(os.listdir(self.dir), ["song" + extension])
                os.unlink(target)

    def test_lossy_files_decode_to_the_sounds_length_and_follow_it(self):
        wav = os.path.join(self.dir, "linux.wav")
        native = subprocess.run([windows_context.native("quintora-export"), EXAMPLE, wav],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                                check=False)
        self.assertEqual(native.returncode, 0, native.stderr)
        sound = support.wav_data(wav)
        expected = [[b - 128 for b in sound[channel::2]] for channel in range(2)]
        for extension, (decoder, bound) in DECODERS.items():
            with self.subTest(extension):
                target = os.path.join(self.dir, "song" + extension)
                done = self.export(EXAMPLE, windows_path(target))
                self.assertEqual(done.returncode, 0, done.stderr)
                decoded = os.path.join(self.dir, "decoded.wav")
                command = [{"IN": target, "OUT": decoded}.get(word, word) for word in decoder]
                result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=120, check=False)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(wav_format(decoded), (2, 11025, 16))
                data = support.wav_data(decoded)
                samples = struct.unpack("<%dh" % (len(data) // 2), data)
                self.assertEqual(len(samples), len(sound))
                for channel in range(2):
                    value = correlation(expected[channel], samples[channel::2])
                    print("  %s channel %d: correlation %.4f" % (extension, channel, value),
                          flush=True)
                    self.assertGreater(value, bound)
                os.unlink(target)
                os.unlink(decoded)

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
        for extension in FORMATS:
            with self.subTest(extension):
                self.interrupt(score, os.path.join(self.dir, "long" + extension))

    def interrupt(self, score, target):
        name = os.path.basename(target)
        prefix = windows_context.PREFIX
        child = subprocess.Popen(
            prefix.command(windows_context.program("quintora-export"), score, target),
            env=prefix.environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        try:
            unfinished = lambda: any(entry.startswith("." + name + ".")
                                     for entry in os.listdir(self.dir))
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
