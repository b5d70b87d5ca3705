#!/usr/bin/env python3
"""End-to-end runs of quintora-dump: the listing of the compiled part list,
and the same errors and exit codes as the player (without banner and echo)."""

import glob
import os
import re
import subprocess
import sys

import e2e_support
from e2e_support import error_message, exit_line, run

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import generate_scores  # noqa: E402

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


def converted_text(raw):
    """The text the compiler reads: up to a Ctrl-Z, CR LF as LF."""
    cut = raw.find(b"\x1a")
    if cut >= 0:
        raw = raw[:cut]
    return raw.replace(b"\r\n", b"\n")


def fields(line):
    kind, *rest = line.split(b" ")
    return kind.decode(), {k.decode(): v for k, v in (f.split(b"=", 1) for f in rest)}


def parse_map(listing):
    records = []
    for line in listing.splitlines():
        records.append(fields(line))
    return records


def parse_frames(listing):
    """The plain listing: per header, its frames as (samples, pitch names)."""
    parts = []
    for line in listing.splitlines():
        if line.startswith(b"header "):
            parts.append([])
        elif line.startswith(b"    @"):
            cells = line.split()
            parts[-1].append((int(cells[3]), [c.decode() for c in cells[5:10]]))
    return parts


def point(text, at):
    """Line and column of byte `at`, the column counting characters."""
    line_start = text.rfind(b"\n", 0, at) + 1
    line = text.count(b"\n", 0, at) + 1
    column = len(text[line_start:at].decode("utf-8", "surrogateescape")) + 1
    return "%d:%d" % (line, column)


NOTE_TOKEN = re.compile(rb"[+-]?[0-9A-G](?:[#%&]{1,2})?['\",;]?")


class MapListing(e2e_support.ScoreDirTestCase):
    def dump_map(self, path):
        result = run("--map", path)
        self.assertEqual(result.status, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return result.stdout

    def test_the_small_score(self):
        self.assertEqual(
            self.dump_map(self.score(b"Q024V2-7M")),
            b"map words=23040 parts=2 measures=1 notes=4 events=4 labels=0 references=0\n"
            b"part index=0 header=0 id=00 number=0 start=0 words=0 ticks=0 tempo=96 unit=2"
            b" waves=DDDDD owner=0 text=1:1-1:1 bytes=0-0\n"
            b"part index=1 header=22 id=00 number=1 start=0 words=23040 ticks=144 tempo=96 unit=2"
            b" waves=DDDDD owner=1 text=1:1-1:10 bytes=0-9\n"
            b"measure index=0 part=1 start=0 words=23040 ticks=144 text=1:1-1:10 bytes=0-9\n"
            b"note part=1 measure=0 voice=1 slot=0 pitch=C4 semitone=37 hz=261.595 wave=D"
            b" start=0 words=7680 text=1:2-1:3 bytes=1-2 continues=0\n"
            b"note part=1 measure=0 voice=2 slot=1 pitch=C3 semitone=25 hz=130.882 wave=D"
            b" start=0 words=7680 text=1:7-1:9 bytes=6-8 continues=0\n"
            b"note part=1 measure=0 voice=1 slot=0 pitch=E4 semitone=41 hz=329.559 wave=D"
            b" start=7680 words=7680 text=1:3-1:4 bytes=2-3 continues=0\n"
            b"note part=1 measure=0 voice=1 slot=0 pitch=G4 semitone=44 hz=391.972 wave=D"
            b" start=15360 words=7680 text=1:4-1:5 bytes=3-4 continues=0\n",
        )

    def test_labels_references_and_fixed_pitches(self):
        listing = self.dump_map(self.score(b"P01 _ Q 5 M1\\x M2 R01 =40\n"))
        records = parse_map(listing)
        kinds = [kind for kind, _ in records]
        self.assertEqual(
            kinds,
            ["map", "part", "part", "part", "measure", "label", "note", "part", "reference",
             "measure", "label", "note"],
        )
        label = records[5][1]
        self.assertEqual((label["measure"], label["name"]), (b"0", b"1\\x5Cx"))
        note = records[6][1]
        self.assertEqual((note["pitch"], note["semitone"], note["hz"]), (b"fix78", b"-", b"61.235"))
        reference = records[8][1]
        self.assertEqual((reference["target"], reference["part"]), (b"2", b"3"))
        self.assertEqual(reference["text"], b"1:19-1:22")
        self.assertEqual(records[11][1]["words"], b"2496")  # the reference's own tempo
        self.assertEqual(records[0][1]["labels"], b"1")  # "M2" ended no measure

    def test_a_reference_has_the_id_of_the_part_it_replays(self):
        # R01's header keeps the id of the part before it, 02.
        records = parse_map(self.dump_map(self.score(b"P01 Q 0 M P02 Q 2 M R01 R02\n")))
        ids = [r["id"] for kind, r in records if kind == "part"]
        self.assertEqual(ids, [b"00", b"00", b"01", b"02", b"01", b"02"])

    def check_against_model(self, path, export):
        """The notes cover exactly what the frames sound, slot by slot, with
        the pitch the frames give; each note's text is a note token; the
        length is the frames' and, when quintora-export is at hand, the
        sound's."""
        name = os.path.basename(path)
        with open(path, "rb") as f:
            text = converted_text(f.read())
        plain = run(path)
        self.assertEqual(plain.status, 0, name)
        frames = parse_frames(plain.stdout)
        records = parse_map(self.dump_map(path))
        totals = records[0][1]
        parts = [r for kind, r in records if kind == "part"]
        self.assertEqual(len(parts), len(frames), name)
        covered = {}  # (part, frame index, slot) -> pitch
        start = 0
        bounds = []
        for p, part_frames in enumerate(frames):
            edges = {}
            for i, (samples, pitches) in enumerate(part_frames):
                edges[start] = i
                for slot, pitch in enumerate(pitches):
                    if pitch != "-":
                        covered[(p, i, slot)] = pitch
                start += samples
            edges[start] = len(part_frames)
            bounds.append(edges)
            self.assertEqual(int(parts[p]["words"]), sum(s for s, _ in part_frames), name)
        self.assertEqual(int(totals["words"]), start, name)
        heard = {}
        for kind, r in records:
            if kind != "note":
                continue
            p, slot = int(r["part"]), int(r["slot"])
            first, end = int(r["start"]), int(r["start"]) + int(r["words"])
            self.assertIn(first, bounds[p], "%s: a note starts between frames" % name)
            self.assertIn(end, bounds[p], "%s: a note ends between frames" % name)
            for i in range(bounds[p][first], bounds[p][end]):
                key = (p, i, slot)
                self.assertNotIn(key, heard, "%s: two notes in one slot" % name)
                heard[key] = r["pitch"].decode()
            lo, hi = (int(b) for b in r["bytes"].split(b"-"))
            token = text[lo:hi].replace(b"\n", b"")
            self.assertRegex(token, NOTE_TOKEN, name)
            self.assertEqual(NOTE_TOKEN.fullmatch(token) is not None, True, (name, token))
            self.assertEqual(r["text"].decode(), point(text, lo) + "-" + point(text, hi), name)
        self.assertEqual(heard, covered, "%s: the notes are what the frames sound" % name)
        # A note continues the one before when the frame before it in playing
        # order gives its slot the same pitch in the same waveform: the mixer
        # then goes on with the same sound.
        joined = {}  # (part, frame index, slot) -> whether a note starting there continues
        before = None  # the pitches of the frame before, with its part's waves
        for p, part_frames in enumerate(frames):
            waves = parts[p]["waves"].decode()
            for i, (_, pitches) in enumerate(part_frames):
                for slot, pitch in enumerate(pitches):
                    joined[(p, i, slot)] = (before is not None and pitch != "-"
                                            and before[0][slot] == pitch
                                            and before[1][slot] == waves[slot])
                before = (pitches, waves)
        for kind, r in records:
            if kind == "note":
                p, slot = int(r["part"]), int(r["slot"])
                key = (p, bounds[p][int(r["start"])], slot)
                self.assertEqual(r["continues"] == b"1", joined[key], (name, r["text"]))
        if export is not None:
            out = os.path.join(self.dir, "sound.wav")
            done = subprocess.run([export, path, out], capture_output=True, check=False)
            self.assertEqual(done.returncode, 0, name)
            self.assertEqual(os.path.getsize(out) - 44, 2 * start, "%s: the sound" % name)

    def exporter(self):
        export = os.path.join(os.path.dirname(e2e_support.PROGRAM), "quintora-export")
        return export if os.path.exists(export) else None

    def test_the_examples_against_a_plain_model(self):
        for path in sorted(glob.glob(os.path.join(ROOT, "examples", "*.qnt"))):
            with self.subTest(score=os.path.basename(path)):
                self.check_against_model(path, self.exporter())

    def test_generated_scores_against_a_plain_model(self):
        export = self.exporter()
        for path in generate_scores.generate(2026, 150, os.path.join(self.dir, "generated")):
            with self.subTest(score=os.path.basename(path)):
                self.check_against_model(path, export)

    def test_letters_of_two_and_four_bytes(self):
        path = self.score("/ \u00e9\U0001d11e\nQ 0 M\u00e9 2 M\U0001d11e 4\n".encode())
        self.check_against_model(path, None)
        notes = [r for kind, r in parse_map(self.dump_map(path)) if kind == "note"]
        self.assertEqual([n["text"] for n in notes], [b"2:3-2:4", b"2:8-2:9", b"2:13-2:14"])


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

    def test_a_listing_that_cannot_be_written_stops_at_the_first_failed_write(self):
        # Thousands of lines, some hundreds of kilobytes in either listing.
        path = self.score(b"Q " + b"0 2 4 5 M\n" * 2000)
        for listing in ([], ["--map"]):
            with self.subTest(listing=listing):
                with open("/dev/full", "wb") as full:
                    child = subprocess.Popen([e2e_support.PROGRAM, *listing, path],
                                             stdin=subprocess.DEVNULL, stdout=full,
                                             stderr=subprocess.PIPE)
                    child.stderr.read()
                    # Its write calls, counted before it is reaped.
                    os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
                    with open("/proc/%d/io" % child.pid) as io:
                        counts = dict(line.split(": ") for line in io.read().splitlines())
                    self.assertEqual(child.wait(), 4)
                # The failed write, the tries to flush at the end, the line on
                # stderr (and under a sanitizer a few of its own): a handful,
                # not one per buffer of the listing (127).
                self.assertLessEqual(int(counts["syscw"]), 32)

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
