#!/usr/bin/env python3
"""End-to-end runs of quintora-dump: the listing of the compiled part list,
and the same errors and exit codes as the player (without banner and echo)."""

import os

import e2e_support
from e2e_support import error_message, exit_line, run

HEAD = (
    b"header @0 (list head): id 0, waves D D D D D, tempo unit 2, tempo 96, frames @16 own\n"
    b"    end @16: 0 frames, 0 ticks, 0 samples, 0.000 s\n"
)


class Listing(e2e_support.ScoreDirTestCase):
    def dump(self, contents):
        result = run(self.score(contents))
        self.assertEqual(result.status, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return result.stdout

    def test_the_small_score(self):
        # Each frame lasts TempoTable[96] x 48 ticks x tempo unit 2 samples.
        self.assertEqual(
            self.dump(b"Q024V2-7M"),
            b"part list: 2 headers, 62 of 65536 arena bytes used\n"
            + HEAD
            + b"header @22: id 0, waves D D D D D, tempo unit 2, tempo 96, frames @38 own\n"
            b"    @38     48 ticks    7680 samples  C4    C3    -     -     -\n"
            b"    @44     48 ticks    7680 samples  E4    -     -     -     -\n"
            b"    @50     48 ticks    7680 samples  G4    -     -     -     -\n"
            b"    end @56: 3 frames, 144 ticks, 23040 samples, 2.090 s\n",
        )

    def test_parts_and_a_reference(self):
        # The reference plays part 01's frames with its own tempo and waves;
        # the notes written after "R" are in no part and are not listed.
        self.assertEqual(
            self.dump(b"P01 Q0#1 R01 =20 YA Z2 _0$"),
            b"part list: 4 headers, 112 of 65536 arena bytes used\n"
            + HEAD
            + b"header @22: id 0, waves D D D D D, tempo unit 2, tempo 96, frames @38 own\n"
            b"    end @38: 0 frames, 0 ticks, 0 samples, 0.000 s\n"
            b"header @44: id 1, waves D D D D D, tempo unit 2, tempo 96, frames @60 own\n"
            b"    @60     48 ticks    7680 samples  C#4   -     -     -     -\n"
            b"    @66     48 ticks    7680 samples  D4    -     -     -     -\n"
            b"    end @72: 2 frames, 96 ticks, 15360 samples, 1.393 s\n"
            b"header @78: id 1, waves D D A D D, tempo unit 2, tempo 16, frames @60 replays @44\n"
            b"    @60     48 ticks    1248 samples  C#4   -     -     -     -\n"
            b"    @66     48 ticks    1248 samples  D4    -     -     -     -\n"
            b"    end @72: 2 frames, 96 ticks, 2496 samples, 0.226 s\n",
        )

    def test_pitch_names(self):
        # C1 is pitch 1, A4 is 46, A#6 is 71; fixed pitches go by number.
        listing = self.dump(b"NT=FE UF-D M U+4G& M U0 5 _0F V5$")
        self.assertIn(b"tempo unit 16, tempo 127, frames @38 own\n", listing)
        frames = [line for line in listing.splitlines() if line.startswith(b"    @")]
        self.assertEqual(
            frames,
            [
                b"    @38      1 ticks    1696 samples  C1    -     -     -     -",
                b"    @44      1 ticks    1696 samples  A#6   -     -     -     -",
                b"    @50      1 ticks    1696 samples  A4    -     -     -     -",
                b"    @56      1 ticks    1696 samples  fix73 -     -     -     -",
                b"    @62      1 ticks    1696 samples  fix88 -     -     -     -",
            ],
        )


class Errors(e2e_support.ScoreDirTestCase):
    def test_same_errors_and_exit_codes_as_the_player(self):
        missing = os.path.join(self.dir, "missing.qnt")
        cases = [
            ("no argument", [], exit_line(1), 1),
            ("two arguments", [missing, missing], exit_line(1), 1),
            ("missing file", [missing], exit_line(1), 1),
            ("bad character", [self.score(b"0\n x", "x.qnt")], error_message(2, 2, 2), 3),
            ("arena full", [self.score(b"P\n" * 4000, "p.qnt")], error_message(8, 2978, 1), 3),
        ]
        for name, args, stdout, status in cases:
            with self.subTest(name):
                result = run(*args)
                if status == 3:
                    stdout += exit_line(3)
                self.assertEqual(result.stdout, stdout)
                self.assertEqual(result.status, status)
                self.assertPersonLines(result.stderr.splitlines()[0], "quintora-dump")

    def test_standard_output_that_cannot_be_written(self):
        # The listing is lost: the program says so and fails like an output
        # file that refuses; a fault found first keeps its own status.
        scores = [("listing", b"Q024V2-7M", 4), ("fault in the score", b"x", 3)]
        for output, stdout, reason in e2e_support.unwritable_outputs():
            for name, contents, status in scores:
                with self.subTest(output=output, score=name):
                    result = e2e_support.run_with_unwritable_stdout(stdout, self.score(contents))
                    self.assertEqual(result.status, status)
                    lines = result.stderr.splitlines()
                    self.assertEqual(
                        lines[-1], "quintora-dump: cannot write standard output: " + reason
                    )
                    self.assertPersonLines(lines[0], "quintora-dump")

    def test_a_large_score_costs_about_its_own_size(self):
        self.assertMemoryNearScoreSize()

    def test_score_read_from_standard_input(self):
        path = self.score(b"Q024V2-7M")
        with open(path, "rb") as f:
            from_stdin = run("/dev/stdin", stdin=f)
        self.assertEqual(from_stdin.status, 0)
        self.assertEqual(from_stdin.stdout, run(path).stdout)


if __name__ == "__main__":
    e2e_support.main()
