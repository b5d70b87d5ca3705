"""The Windows build gives the Linux build's bytes: quintora-dump.exe lists
and maps what quintora-dump does (with the CR LF line ends of text mode), and
quintora-export.exe writes the very WAV, RF64, FLAC, MP3 and MIDI files that
quintora-export writes, for every example and a few hundred generated scores
that use the whole language. The loader's text mode (the C library's) gives
the text that the loader's own conversion gives, on every one of those scores
and on the line-end cases. The sound tables are the same, entry for entry."""

import concurrent.futures
import glob
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import generate_scores  # noqa: E402
import windows_context  # noqa: E402
from wine_support import run_started  # noqa: E402

GENERATED_SEED = 2026
GENERATED_COUNT = 300
FLAC_EVERY = 10  # of the generated scores, every tenth is written as FLAC too
WORKERS = 6  # programs run at once; a wine process takes a moment to start

# What a text-mode loader can get wrong: CR and LF in every neighbourhood,
# Ctrl-Z, and a CR at the edge of the C library's read buffer.
LINE_END_CASES = {
    "lf": b"Q0\n1\n",
    "crlf": b"Q0\r\n1\r\n",
    "cr_cr_lf": b"Q0\r\r\n1",
    "lone_cr": b"Q0\r1",
    "cr_at_end": b"Q0\r",
    "cr_before_ctrl_z": b"Q0\r\x1a1",
    "ctrl_z_first": b"\x1aQ0",
    "lf_cr": b"Q0\n\r1",
    "empty": b"",
    "crlf_across_4k": b"Q" + b" " * 4094 + b"\r\n0",
    "crlf_across_64k": b"Q" + b" " * 65534 + b"\r\n0",
    "cr_before_ctrl_z_across_4k": b"Q" + b" " * 4094 + b"\r\x1a0",
}


def run(command, **options):
    if command[0] == windows_context.PREFIX.wine:
        return run_started(command, stdin=subprocess.DEVNULL, timeout=600, check=False,
                           **options)
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=600,
                          check=False, **options)


def in_parallel(function, items):
    """function(item) for every item, a few at a time; the results in order."""
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        return list(pool.map(function, items))


class SameOutput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="quintora-windows-")
        cls.dir = cls._dir.name
        cls.examples = sorted(glob.glob(os.path.join(ROOT, "examples", "*.qnt")))
        cls.generated = generate_scores.generate(GENERATED_SEED, GENERATED_COUNT,
                                                 os.path.join(cls.dir, "generated"))
        cls.line_ends = []
        for name, contents in LINE_END_CASES.items():
            path = os.path.join(cls.dir, "line_ends", name + ".qnt")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as score:
                score.write(contents)
            cls.line_ends.append(path)

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def wine(self, name, *args):
        prefix = windows_context.PREFIX
        return run(prefix.command(windows_context.program(name), *args), env=prefix.environment())

    def test_dump_lists_the_same(self):
        scores = self.examples + self.generated + self.line_ends
        results = in_parallel(lambda score: (run([windows_context.native("quintora-dump"), score]),
                                             self.wine("quintora-dump", score)), scores)
        for score, (linux, windows) in zip(scores, results):
            with self.subTest(score=os.path.basename(score)):
                self.assertEqual(windows.returncode, linux.returncode, windows.stderr)
                self.assertEqual(windows.stdout, linux.stdout.replace(b"\n", b"\r\n"))
                self.assertEqual(windows.stderr.replace(b"\r\n", b"\n"), linux.stderr)

    def test_dump_maps_the_same(self):
        # The map's text places and frequencies, printed by each C library.
        scores = self.examples + self.generated + self.line_ends
        results = in_parallel(
            lambda score: (run([windows_context.native("quintora-dump"), "--map", score]),
                           self.wine("quintora-dump", "--map", score)), scores)
        for score, (linux, windows) in zip(scores, results):
            with self.subTest(score=os.path.basename(score)):
                self.assertEqual(windows.returncode, linux.returncode, windows.stderr)
                self.assertEqual(windows.stdout, linux.stdout.replace(b"\n", b"\r\n"))

    def export_both(self, job):
        """Exports with both builds; the two runs and the two files' bytes."""
        score, suffix, program, extra = job
        base = os.path.join(self.dir, "out", os.path.basename(score))
        linux_file, windows_file = base + ".linux" + suffix, base + ".windows" + suffix
        linux = run([windows_context.native(program), score, linux_file, *extra])
        windows = self.wine(program, score, windows_file, *extra)
        files = []
        for path in (linux_file, windows_file):
            if os.path.exists(path):
                with open(path, "rb") as written:
                    files.append(written.read())
                os.unlink(path)
            else:
                files.append(None)
        return linux, windows, files[0], files[1]

    def assertSameExports(self, jobs):
        os.makedirs(os.path.join(self.dir, "out"), exist_ok=True)
        for job, (linux, windows, linux_bytes, windows_bytes) in zip(
                jobs, in_parallel(self.export_both, jobs)):
            with self.subTest(score=os.path.basename(job[0]), kind=job[1]):
                self.assertEqual(linux.returncode, 0, b"Linux: " + linux.stderr)
                self.assertEqual(windows.returncode, 0, b"Windows: " + windows.stderr)
                self.assertEqual(windows.stdout, linux.stdout)  # banner and echo: raw bytes
                self.assertTrue(linux_bytes == windows_bytes,
                                "the Windows file differs (%d and %d bytes)"
                                % (len(linux_bytes or b""), len(windows_bytes or b"")))
                yield linux_bytes

    def test_export_writes_the_same_files(self):
        jobs = []
        for index, score in enumerate(self.examples + self.generated):
            jobs.append((score, ".wav", "quintora-export", []))
            if score in self.examples or index % FLAC_EVERY == 0:
                jobs.append((score, ".flac", "quintora-export", []))
            if score in self.examples:
                # LAME's output is the same bytes too; Ogg files are not, by
                # their random stream numbers.
                jobs.append((score, ".mp3", "quintora-export", []))
        for _ in self.assertSameExports(jobs):
            pass

    def test_midi_files_are_the_same(self):
        jobs = [(score, suffix, "quintora-export", [])
                for score in self.examples + self.generated
                for suffix in (".mid", ".MIDI")[: 2 if score in self.examples else 1]]
        for data in self.assertSameExports(jobs):
            self.assertEqual((data or b"")[:4], b"MThd")

    def test_rf64_is_the_same(self):
        # A WAV limit of 1,000 bytes makes RF64 of any score longer than that.
        jobs = [(score, ".wav", "quintora-export-check", ["1000"]) for score in self.examples[:3]]
        for data in self.assertSameExports(jobs):
            self.assertEqual((data or b"")[:4], b"RF64")

    def test_text_mode_gives_the_loaders_own_text(self):
        scores = self.examples + self.generated + self.line_ends
        result = self.wine("quintora-text-mode-check", *scores)
        self.assertEqual(result.returncode, 0, result.stdout.decode(errors="replace"))
        self.assertEqual(result.stdout.count(b"same "), len(scores))

    def test_tables_are_the_same_entry_for_entry(self):
        listing = windows_context.program("quintora-table-listing")
        if not os.path.exists(listing):
            self.skipTest("this build has no table listing program")
        native = os.path.join(self.dir, "tables.linux.txt")
        windows = os.path.join(self.dir, "tables.windows.txt")
        self.assertEqual(run([windows_context.native("quintora-table-listing"), native]).returncode, 0)
        self.assertEqual(self.wine("quintora-table-listing", windows).returncode, 0)
        with open(native, "rb") as a, open(windows, "rb") as b:
            self.assertEqual(a.read(), b.read())
