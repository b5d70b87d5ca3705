#!/usr/bin/env python3
"""The MIDI files quintora-export writes, read back by programs of their own:
Python's mido (every note of the score map, with its pitch, its ticks and its
time), midicsv (it reads every file) and fluidsynth (it renders each example
to the song's length). The mapping tables come from docs/midi.md, so the
document is checked too.

usage: midi_file_test.py QUINTORA-EXPORT QUINTORA-DUMP [unittest arguments]"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave
from fractions import Fraction

import mido

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import generate_scores  # noqa: E402
from warning_lines import without_warnings  # noqa: E402

EXPORT = None
DUMP = None
SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
PERCUSSION = 9
# How far a note's time in the file may lie from the player's, in µs.
TIME_BOUND = Fraction(1, 2)
# fluidsynth plays out the release of the last notes past the file's end: a
# crash cymbal rings for about seven seconds.
RELEASE_BOUND = 8.0


def doc_table(heading_words):
    """The rows of the first table in docs/midi.md after a line holding
    `heading_words`, as lists of cells."""
    with open(os.path.join(ROOT, "docs", "midi.md"), encoding="utf-8") as doc:
        lines = doc.read().splitlines()
    start = next(i for i, line in enumerate(lines) if heading_words in line)
    rows = []
    for line in lines[start + 1 :]:
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip("|").split("|")]
            if not set(cells[0]) <= set("-"):
                rows.append(cells)
        elif rows:
            break
    return rows[1:]  # without the heading row


PROGRAMS = {row[0]: int(row[1]) for row in doc_table("Harmonic waveforms, by letter")}
NOISE_KEYS = {}
for _row in doc_table("Noise waveforms, by the octave"):
    _low, _high = map(int, _row[0].split("-"))
    for _pitch in range(_low, _high + 1):
        NOISE_KEYS[_pitch] = int(_row[2])
FIXED_KEYS = {int(row[0]): int(row[2]) for row in doc_table("Fixed pitches, on any waveform")}


def run(program, *args):
    return subprocess.run(
        [program, *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=120, check=False
    )


def read_map(score):
    """The parts and note events of `quintora-dump --map`, each a dict of its
    fields."""
    result = run(DUMP, "--map", score)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    parts, notes, words = [], [], 0
    for line in result.stdout.decode().splitlines():
        kind, _, rest = line.partition(" ")
        fields = dict(re.findall(r"(\w+)=(\S+)", rest))
        if kind == "map":
            words = int(fields["words"])
        elif kind == "part":
            parts.append(fields)
        elif kind == "note":
            notes.append(fields)
    return words, parts, notes


def expected_notes(parts, notes):
    """The notes as heard, by voice, as (start tick, ticks, pitch index,
    wave, slot, start word), the song's ticks counted part after part: a
    note event that continues the one before in its slot makes that one
    longer."""
    part_tick, at = [], 0
    for part in parts:
        part_tick.append(at)
        at += int(part["ticks"])
    by_voice = {}
    last_in_slot = {}  # slot -> the list of its latest note
    for note in notes:
        part = parts[int(note["part"])]
        per_tick = int(part["words"]) // int(part["ticks"])
        offset = int(note["start"]) - int(part["start"])
        assert offset % per_tick == 0 and int(note["words"]) % per_tick == 0
        start = part_tick[int(note["part"])] + offset // per_tick
        ticks = int(note["words"]) // per_tick
        slot = int(note["slot"])
        if note["continues"] == "1":
            held = last_in_slot[slot]
            assert held[0] + held[1] == start and held[2] == pitch_index(note)
            held[1] += ticks
            continue
        last_in_slot[slot] = [start, ticks, pitch_index(note), note["wave"], slot,
                              int(note["start"])]
        by_voice.setdefault(int(note["voice"]), []).append(last_in_slot[slot])
    return {v: [tuple(n) for n in ns] for v, ns in by_voice.items()}, at


def pitch_index(note):
    pitch = note["pitch"]
    return int(pitch[3:]) if pitch.startswith("fix") else int(note["semitone"])


def file_notes(track):
    """A track's notes as (start tick, ticks, channel, key, velocity), and
    its program changes and pans as {tick: value} per kind."""
    tick, sounding, notes, controls = 0, {}, [], {"program": [], "pan": []}
    for message in track:
        tick += message.time
        if message.type == "note_on" and message.velocity > 0:
            sounding.setdefault((message.channel, message.note), []).append((tick, message.velocity))
        elif message.type in ("note_on", "note_off"):
            start, velocity = sounding[(message.channel, message.note)].pop(0)
            notes.append((start, tick - start, message.channel, message.note, velocity))
        elif message.type == "program_change":
            controls["program"].append((tick, message.channel, message.program))
        elif message.type == "control_change" and message.control == 10:
            controls["pan"].append((tick, message.channel, message.value))
    notes.sort()
    return notes, controls


def tempo_times(midi):
    """A function from a tick to the file's time of it in µs, exactly."""
    changes, tick = [], 0
    for message in midi.tracks[0]:
        tick += message.time
        if message.type == "set_tempo":
            changes.append((tick, message.tempo))
    # The time at each change, then within a stretch linear in the tick.
    starts, time = [], Fraction(0)
    for i, (at, tempo) in enumerate(changes):
        if i > 0:
            time += Fraction((at - changes[i - 1][0]) * changes[i - 1][1], midi.ticks_per_beat)
        starts.append(time)

    def at_tick(t):
        i = max(j for j, (at, _) in enumerate(changes) if at <= t) if changes[0][0] <= t else 0
        return starts[i] + Fraction((t - changes[i][0]) * changes[i][1], midi.ticks_per_beat)

    return at_tick


class MidiFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="quintora-midi-")
        cls.generated = generate_scores.generate(2027, 300, os.path.join(cls.dir, "generated"))
        cls.examples = sorted(glob.glob(os.path.join(ROOT, "examples", "*.qnt")))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def export(self, score, name="out.mid"):
        out = os.path.join(self.dir, name)
        result = run(EXPORT, score, out)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        # Generated scores often warn: those lines only.
        self.assertEqual(without_warnings(result.stderr.decode()), "")
        return out

    def check_score(self, score):
        out = self.export(score)
        words, parts, notes = read_map(score)
        expected, song_ticks = expected_notes(parts, notes)
        midi = mido.MidiFile(out)
        self.assertEqual((midi.type, midi.ticks_per_beat), (1, 48))
        names = [track.name for track in midi.tracks[1:]]
        self.assertEqual(names, ["Voice %d" % v for v in sorted(expected)])
        # The tempo track lasts the song, to the tick and within the bound.
        self.assertEqual(sum(m.time for m in midi.tracks[0]), song_ticks)
        at_tick = tempo_times(midi)
        player = lambda word: Fraction(word * 1000000, 11025)  # noqa: E731
        self.assertLessEqual(abs(at_tick(song_ticks) - player(words)), TIME_BOUND)
        waves_route = {}  # a waveform's notes all go one way: noise or not
        for track in midi.tracks[1:]:
            voice = int(track.name.split()[1])
            got, controls = file_notes(track)
            want = expected[voice]
            self.assertEqual([(n[0], n[1]) for n in got], [(n[0], n[1]) for n in want], track.name)
            for (start, _, channel, key, _), (_, _, pitch, wave_letter, slot, word) in zip(got, want):
                if pitch >= 73:
                    self.assertEqual((channel, key), (PERCUSSION, FIXED_KEYS[pitch]))
                else:
                    noise = waves_route.setdefault(wave_letter, channel == PERCUSSION)
                    if noise:
                        self.assertEqual((channel, key), (PERCUSSION, NOISE_KEYS[pitch]))
                    else:
                        self.assertEqual((channel, key), (voice - 1, pitch + 23))
                        program = [p for t, _, p in controls["program"] if t <= start][-1]
                        self.assertEqual(program, PROGRAMS[wave_letter])
                        pan = [p for t, _, p in controls["pan"] if t <= start][-1]
                        self.assertEqual(pan, 0 if slot < 2 else 127)
                self.assertLessEqual(abs(at_tick(start) - player(word)), TIME_BOUND)
        return out

    def test_every_example(self):
        for score in self.examples:
            with self.subTest(score=os.path.basename(score)):
                self.check_score(score)

    def test_generated_scores(self):
        for score in self.generated:
            with self.subTest(score=os.path.basename(score)):
                self.check_score(score)

    def test_noise_and_fixed_pitches_go_to_the_percussion_channel(self):
        out = self.export(os.path.join(ROOT, "examples", "noise_blues.qnt"))
        channels = {m.channel for t in mido.MidiFile(out).tracks for m in t if m.type == "note_on"}
        self.assertIn(PERCUSSION, channels)

    def test_midicsv_reads_every_file(self):
        for score in self.examples + self.generated:
            with self.subTest(score=os.path.basename(score)):
                out = self.export(score)
                result = run("midicsv", out)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                rows = result.stdout.decode().splitlines()
                self.assertEqual(rows[-1], "0, 0, End_of_file")
                ons = sum(1 for r in rows if ", Note_on_c," in r)
                self.assertEqual(ons, sum(1 for t in mido.MidiFile(out).tracks for m in t
                                          if m.type == "note_on"))

    def test_fluidsynth_renders_each_example_to_its_length(self):
        for score in self.examples:
            with self.subTest(score=os.path.basename(score)):
                out = self.export(score)
                words, _, _ = read_map(score)
                sound = os.path.join(self.dir, "render.wav")
                result = run("fluidsynth", "-ni", "-q", "-F", sound, "-r", "11025", SOUNDFONT, out)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                with wave.open(sound) as rendered:
                    seconds = rendered.getnframes() / rendered.getframerate()
                song = words / 11025
                self.assertGreaterEqual(seconds, song)
                self.assertLessEqual(seconds, song + RELEASE_BOUND)


class Limits(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quintora-midi-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def score(self, text):
        path = os.path.join(self.dir, "song.qnt")
        with open(path, "wb") as file:
            file.write(text)
        return path

    def test_a_score_with_no_sound_gives_a_file_with_no_note(self):
        for text in (b"", b"$ M", b"/ a comment\nP01 R01"):
            with self.subTest(text=text):
                out = os.path.join(self.dir, "empty.MID")
                result = run(EXPORT, self.score(text), out)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                midi = mido.MidiFile(out)
                self.assertEqual(len(midi.tracks), 1)
                self.assertFalse([m for m in midi.tracks[0] if m.type == "note_on"])
                self.assertEqual(run("midicsv", out).returncode, 0)

    def test_a_song_too_long_for_the_format_is_refused_before_a_file_is_made(self):
        # A part of 35 measures of 255 lengths of 224 ticks, heard 141
        # times: 282 million ticks, past 2^28 - 1, in 56 KB of the arena.
        part = b"W:. 0" + b"$" * 254 + b" M\n"
        text = b"P01 =02 NH\n" + part * 35 + b"R01 " * 140
        score = self.score(text)
        words, parts, _ = read_map(score)
        self.assertGreater(sum(int(p["ticks"]) for p in parts), 2**28 - 1)
        for name in ("new.mid", "kept.midi"):
            with self.subTest(name=name):
                out = os.path.join(self.dir, name)
                if name == "kept.midi":
                    with open(out, "wb") as file:
                        file.write(b"before")
                result = run(EXPORT, score, out)
                self.assertEqual(result.returncode, 4)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], r"^quintora-export: cannot write .*%s: .*MIDI" % name)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 sorted(["song.qnt"] + (["kept.midi"] if name == "kept.midi" else [])))
                if name == "kept.midi":
                    with open(out, "rb") as file:
                        self.assertEqual(file.read(), b"before")

    def test_the_score_itself_is_not_written_over(self):
        score = self.score(b"Q 0 M")
        link = os.path.join(self.dir, "song.mid")
        os.symlink(score, link)
        result = run(EXPORT, score, link)
        self.assertEqual(result.returncode, 4)
        with open(score, "rb") as file:
            self.assertEqual(file.read(), b"Q 0 M")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    EXPORT, DUMP = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=1)
