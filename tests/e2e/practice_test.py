#!/usr/bin/env python3
"""End-to-end runs of the practice options: a range of measures, solo and
mute, one file per voice and the follow stream, on every example and on
generated scores, against the whole song's export and against the same score
with notes made rests.

usage: practice_test.py QUINTORA QUINTORA-EXPORT QUINTORA-DUMP"""

import glob
import json
import os
import pty
import random
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import generate_scores  # noqa: E402

PLAYER = EXPORT = DUMP = None
WORDS_PER_SECOND = 11025


def run(program, *args):
    return subprocess.run(
        [program, *args],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=60,
        check=False,
        env=dict(os.environ, QUINTORA_OUTPUT="null"),
    )


def wav_data(path):
    """The data chunk of a WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at < len(data):
        size = int.from_bytes(data[at + 4:at + 8], "little")
        if data[at:at + 4] == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError("no data chunk in " + path)


def score_map(path):
    """The map's records as (kind, {key: value}), in the listing's order."""
    listing = run(DUMP, "--map", path)
    assert listing.returncode == 0, listing.stderr
    records = []
    for line in listing.stdout.decode("utf-8", "surrogateescape").splitlines():
        kind, *cells = line.split(" ")
        records.append((kind, dict(cell.split("=", 1) for cell in cells)))
    return records


def synopsis(program):
    """The SYNOPSIS of a program's man page as one line of text."""
    with open(os.path.join(ROOT, "docs", "man", program + ".1"), encoding="utf-8") as f:
        page = f.read()
    section = page.split(".SH SYNOPSIS\n", 1)[1].split("\n.SH", 1)[0]
    words = []
    for line in section.splitlines():
        macro, _, rest = line.partition(" ")
        if macro in (".B", ".I"):
            words.append(rest)
        else:  # .RB, .IR: the pieces run together
            words.append("".join(rest.split(" ")))
    return " ".join(words).replace("\\-", "-")


def converted_text(path):
    """The text as the compiler reads it: up to a Ctrl-Z, CR LF as LF."""
    with open(path, "rb") as f:
        text = f.read()
    end = text.find(b"\x1a")
    if end >= 0:
        text = text[:end]
    return text.replace(b"\r\n", b"\n")


def rested(path, voices, out):
    """Writes to `out` the score with every note of `voices` (1 to 5) made a rest."""
    text = converted_text(path)
    spans = set()
    for kind, record in score_map(path):
        if kind == "note" and int(record["voice"]) in voices:
            start, end = record["bytes"].split("-")
            spans.add((int(start), int(end)))
    for start, end in sorted(spans, reverse=True):
        text = text[:start] + b"$" + text[end:]
    with open(out, "wb") as f:
        f.write(text)
    return out


def pitch_timeline(path):
    """(first word, end word, pitch names of slots 0 to 4) per frame, from the listing."""
    listing = run(DUMP, path).stdout.decode("utf-8", "surrogateescape")
    timeline, word = [], 0
    for line in listing.splitlines():
        if line.startswith("    @"):
            cells = line.split()
            timeline.append((word, word + int(cells[3]), cells[5:10]))
            word += int(cells[3])
    return timeline


def same_kept_notes(path, rested_path):
    """Whether the notes that stay sound at the same pitches in both scores.
    When voices share their accidentals, a note made a rest takes its
    accidental with it, and a later note of another voice changes: silencing
    a voice leaves the others as written, which the rested text cannot show."""
    whole, kept = pitch_timeline(path), pitch_timeline(rested_path)
    i = 0
    for start, end, pitches in kept:
        while i < len(whole) and whole[i][1] <= start:
            i += 1
        j = i
        while j < len(whole) and whole[j][0] < end:
            for slot in range(5):
                if pitches[slot] != "-" and pitches[slot] != whole[j][2][slot]:
                    return False
            j += 1
    return True


def heard_measures(records):
    """(start word, words, label or None, part number) per measure heard."""
    parts = {}
    measures = []
    labels = {}
    for kind, record in records:
        if kind == "part":
            parts[record["index"]] = int(record["number"])
        elif kind == "measure":
            measures.append([int(record["start"]), int(record["words"]), None,
                             parts[record["part"]], record["index"]])
        elif kind == "label" and measures and measures[-1][4] == record["measure"]:
            labels[len(measures) - 1] = record["name"]
    for index, name in labels.items():
        measures[index][2] = name
    return [tuple(m[:4]) for m in measures]


def scores(folder):
    examples = sorted(glob.glob(os.path.join(ROOT, "examples", "*.qnt")))
    return examples + generate_scores.generate(2027, 60, os.path.join(folder, "generated"))


class Practice(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="quintora-practice-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def export(self, *args):
        out = os.path.join(self.dir, "out.wav")
        done = run(EXPORT, *args[:-1], args[-1], out)
        self.assertEqual(done.returncode, 0, done.stderr)
        return wav_data(out)

    def test_a_range_is_the_slice_of_the_whole_song(self):
        rng = random.Random(5)
        for path in scores(self.dir):
            with self.subTest(score=os.path.basename(path)):
                whole = self.export(path)
                measures = heard_measures(score_map(path))
                if not measures:
                    continue
                count = len(measures)
                ranges = {(1, count), (count, count), (1, 1)}
                for _ in range(3):
                    first = rng.randint(1, count)
                    ranges.add((first, rng.randint(first, count)))
                for first, last in sorted(ranges):
                    start = 0 if first == 1 else measures[first - 1][0]
                    end = measures[last - 1][0] + measures[last - 1][1]
                    if last == count:
                        end = len(whole) // 2
                    sliced = self.export("--from", str(first), "--to", str(last), path)
                    self.assertEqual(sliced, whole[2 * start:2 * end], (first, last))
                # With a voice left out, the range is the slice of the same.
                muted = self.export("--mute", "1", path)
                sliced = self.export("--mute", "1", "--from", str(first), "--to", str(last), path)
                self.assertEqual(sliced, muted[2 * start:2 * end], ("muted", first, last))
                # A label names the first measure heard whose bar line has it.
                labelled = [i for i, m in enumerate(measures) if m[2]]
                if labelled:
                    index = labelled[0]
                    start = 0 if index == 0 else measures[index][0]
                    self.assertEqual(self.export("--from=label:" + measures[index][2], path),
                                     whole[2 * start:])

    def test_solo_and_mute_are_the_score_with_notes_made_rests(self):
        for path in scores(self.dir):
            with self.subTest(score=os.path.basename(path)):
                voices = {int(r["voice"]) for k, r in score_map(path) if k == "note"}
                for voice in sorted(voices)[:2]:
                    others = set(range(1, 6)) - {voice}
                    for option, silenced in (("--solo", others), ("--mute", {voice})):
                        text = rested(path, silenced, os.path.join(self.dir, "rested.qnt"))
                        if same_kept_notes(path, text):
                            self.assertEqual(self.export(option, str(voice), path),
                                             self.export(text), (option, voice))

    def test_stems_are_the_solos_each_in_a_file(self):
        for path in scores(self.dir)[:12]:
            with self.subTest(score=os.path.basename(path)):
                out = os.path.join(self.dir, "song.flac")
                done = run(EXPORT, "--stems", "--from", "2", path, out)
                if b"the song has" in done.stderr:
                    continue
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertFalse(os.path.exists(out))
                for voice in range(1, 6):
                    stem = os.path.join(self.dir, "song-v%d.flac" % voice)
                    self.assertTrue(os.path.exists(stem), stem)
                    os.remove(stem)
                done = run(EXPORT, "--stems", path, os.path.join(self.dir, "s.wav"))
                self.assertEqual(done.returncode, 0, done.stderr)
                for voice in range(1, 6):
                    self.assertEqual(wav_data(os.path.join(self.dir, "s-v%d.wav" % voice)),
                                     self.export("--solo", str(voice), path), voice)

    def test_each_stem_is_complete_or_absent(self):
        song = os.path.join(ROOT, "examples", "twinkle.qnt")
        os.mkdir(os.path.join(self.dir, "s-v3.wav"))  # a folder where the third must go
        done = run(EXPORT, "--stems", song, os.path.join(self.dir, "s.wav"))
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertIn(b"s-v3.wav", done.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["s-v1.wav", "s-v2.wav", "s-v3.wav"])
        for voice in (1, 2):
            self.assertEqual(wav_data(os.path.join(self.dir, "s-v%d.wav" % voice)),
                             self.export("--solo", str(voice), song))

    def test_the_follow_stream_has_a_line_per_measure_heard(self):
        for path in scores(self.dir)[:9]:
            with self.subTest(score=os.path.basename(path)):
                measures = heard_measures(score_map(path))
                follow = os.path.join(self.dir, "follow.jsonl")
                plain = run(PLAYER, path)
                followed = run(PLAYER, "--follow", follow, "--from", "2", path)
                self.assertEqual(followed.returncode, 0, followed.stderr)
                self.assertEqual(followed.stdout, plain.stdout)
                with open(follow, encoding="utf-8") as f:
                    lines = [json.loads(line) for line in f]
                expected = [{"part": m[3], "measure": n, "label": m[2],
                             "seconds": round(m[0] / WORDS_PER_SECOND, 3), "pass": 1}
                            for n, m in enumerate(measures, 1) if n >= 2 and m[1] > 0]
                self.assertEqual(lines, expected)


class FollowStream(unittest.TestCase):
    """The follow stream where it can go wrong: over the score, into a
    stream that fails, with labels in any bytes, on a device that refuses."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quintora-follow-")
        self.song = os.path.join(self.dir, "song.qnt")
        with open(os.path.join(ROOT, "examples", "twinkle.qnt"), "rb") as f:
            self.text = f.read()
        with open(self.song, "wb") as f:
            f.write(self.text)

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.dir], check=False)

    def play(self, *args, env=None):
        """Without a terminal, as an editor starts it."""
        return subprocess.run([PLAYER, *args], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=60, check=False, cwd=self.dir, start_new_session=True,
                              env=env or dict(os.environ, QUINTORA_OUTPUT="null"))

    def test_the_score_is_refused_as_the_follow_stream_under_any_name(self):
        os.link(self.song, os.path.join(self.dir, "hard.qnt"))
        os.symlink("song.qnt", os.path.join(self.dir, "link.qnt"))
        for name in ("song.qnt", "./song.qnt", self.song, "hard.qnt", "link.qnt"):
            with self.subTest(name=name):
                done = self.play("--follow", name, "song.qnt")
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.decode(), "quintora: --follow %s: it is the score "
                                 "being played; name another file\n" % name)
                self.assertTrue(done.stdout.endswith(b"\r\n\n\nexit(1)\n"), done.stdout)  # no echo
                with open(self.song, "rb") as f:
                    self.assertEqual(f.read(), self.text)

    def test_a_stream_that_fails_stops_the_song_with_status_4_and_one_line(self):
        fifo = os.path.join(self.dir, "editor")
        os.mkfifo(fifo)

        def gone_reader():
            # Opens the pipe, which lets the player start, and goes.
            os.close(os.open(fifo, os.O_RDONLY))

        cases = [
            ("a full disk", "/dev/full", [], None, "No space left on device"),
            # Looped and without a terminal, nothing else would ever stop it.
            ("a pipe whose reader has gone", fifo, ["--loop"], gone_reader, "Broken pipe"),
        ]
        for name, target, options, reader, why in cases:
            with self.subTest(name):
                if reader is not None:
                    thread = threading.Thread(target=reader)
                    thread.start()
                done = self.play("--follow", target, *options, "song.qnt")
                if reader is not None:
                    thread.join()
                self.assertEqual(done.returncode, 4, done.stderr)
                self.assertEqual(done.stderr.decode(),
                                 "quintora: --follow %s: cannot write there: %s\n" % (target, why))
                self.assertTrue(done.stdout.endswith(b"\nexit(4)\n"), done.stdout)

    def test_every_line_is_json_whatever_the_bytes_of_its_label(self):
        labels = [
            (b"\xe9t\xe9", "\ufffdt\ufffd"),  # saved in Latin-1: no UTF-8
            ("Ände".encode(), "Ände"),
            (b'say"\\', 'say"\\'),
            (b"\x1b]0;title\x07", "\x1b]0;title\x07"),
            (b"\xc2\x9b2J", "\x9b2J"),  # a C1 control: CSI
            (b"\xed\xa0\x80", "\ufffd\ufffd\ufffd"),  # a surrogate is no UTF-8
        ]
        with open(self.song, "wb") as f:
            f.write(b"Q 0 M" + b" 0 M".join(label for label, _ in labels) + b"\n")
        follow = os.path.join(self.dir, "follow.jsonl")
        done = self.play("--follow", follow, "song.qnt")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(follow, "rb") as f:
            lines = [json.loads(line) for line in f.read().decode("utf-8").splitlines()]
        self.assertEqual([line["label"] for line in lines], [text for _, text in labels])
        done = self.play("--follow", follow, "--from", "label:Ände", "song.qnt")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(follow, encoding="utf-8") as f:
            self.assertEqual(json.loads(f.readline())["measure"], 2)

    def test_a_device_that_refuses_leaves_the_stream_without_a_line(self):
        config = os.path.join(self.dir, "nocard.conf")
        with open(config, "w", encoding="ascii") as f:
            f.write("pcm.!default { type hw card 31 device 0 }\n")
        env = dict(os.environ, ALSA_CONFIG_PATH=config)
        env.pop("QUINTORA_OUTPUT", None)
        follow = os.path.join(self.dir, "follow.jsonl")
        done = self.play("--follow", follow, "song.qnt", env=env)
        self.assertEqual(done.returncode, 4, done.stderr)
        with open(follow, "rb") as f:
            self.assertEqual(f.read(), b"")


class Loop(unittest.TestCase):
    def test_a_loop_plays_until_a_key_and_shows_its_range(self):
        """On a terminal of its own (a pseudo-terminal that is its controlling
        terminal), the loop goes on past the range's length until a key."""
        song = os.path.join(ROOT, "examples", "twinkle.qnt")
        pid, terminal = pty.fork()
        if pid == 0:
            os.environ["QUINTORA_OUTPUT"] = "null"
            os.execv(PLAYER, [PLAYER, "--loop", "--from", "2", "--to", "3", song])
        shown = bytearray()

        def read_for(seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                ready, _, _ = select.select([terminal], [], [], 0.05)
                if ready:
                    try:
                        data = os.read(terminal, 65536)
                    except OSError:  # EIO: the program has ended
                        return False
                    if not data:
                        return False
                    shown.extend(data)
            return True

        try:
            read_for(1.0)
            os.write(terminal, b"x")
            still_running = read_for(10.0)
            if still_running:
                os.kill(pid, signal.SIGKILL)
            _, status = os.waitpid(pid, 0)
        finally:
            os.close(terminal)
        self.assertFalse(still_running, "a key did not stop the loop")
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertIn(b"measures 2-3, looped  press any key to stop", shown)


class Refusals(unittest.TestCase):
    def test_each_bad_option_is_status_one_with_one_line_naming_it(self):
        song = os.path.join(ROOT, "examples", "ode_to_joy.qnt")
        cases = [
            (PLAYER, ["--bogus", song], "--bogus"),
            (PLAYER, ["--from", "0", song], "--from 0"),
            (PLAYER, ["--from", "99", song], "--from 99"),
            (PLAYER, ["--to", "label:nowhere", song], "label:nowhere"),
            (PLAYER, ["--solo", "6", song], "--solo 6"),
            (PLAYER, ["--mute", "1,,2", song], "--mute 1,,2"),
            (PLAYER, ["--from", "5", "--to", "3", song], "empty"),
            (PLAYER, ["--stems", song], "--stems"),
            (PLAYER, ["--follow", os.path.join(ROOT, "no", "such", "dir"), song], "--follow"),
            (PLAYER, ["--loop=1", song], "--loop"),
            (PLAYER, [song, "--loop"], "--loop after the score"),
            (EXPORT, ["--loop", song, "out.wav"], "--loop"),
            (EXPORT, ["--follow", "f", song, "out.wav"], "--follow"),
            (EXPORT, ["--stems", "--solo", "1", song, "out.wav"], "--stems"),
            (EXPORT, ["--to", "0", song, "out.wav"], "--to 0"),
            (EXPORT, ["--from", "2", song, "out.mid"], ".mid"),
            (EXPORT, ["--stems", song, "out.midi"], ".mid"),
        ]
        for program, args, named in cases:
            with self.subTest(args=args):
                done = run(program, *args)
                self.assertEqual(done.returncode, 1)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(named, lines[0])
                self.assertTrue(done.stdout.endswith(b"\nexit(1)\n"))

    def test_each_usage_line_shows_the_synopsis_of_its_man_page(self):
        for program in (PLAYER, EXPORT, DUMP):
            name = os.path.basename(program)
            with self.subTest(program=name):
                done = run(program)
                self.assertEqual(done.returncode, 1)
                line = done.stderr.decode()
                self.assertTrue(line.startswith(name + ": usage: "), line)
                usage = line[len(name + ": usage: "):].lower()
                self.assertTrue(usage.startswith(synopsis(name).lower()), (usage, synopsis(name)))

    def test_an_option_after_the_score_says_where_options_go(self):
        song = os.path.join(ROOT, "examples", "ode_to_joy.qnt")
        folder = tempfile.mkdtemp(prefix="quintora-practice-")
        try:
            out = os.path.join(folder, "out.wav")
            cases = [
                (PLAYER, [song, "--from", "2"]),
                (PLAYER, [song, "--loop"]),
                (PLAYER, ["--mute", "1", song, "--solo=2"]),
                (EXPORT, [song, out, "--stems"]),
                (EXPORT, [song, "--from", "2", out]),
                (EXPORT, [song, "--stems"]),  # else a file named --stems
                (DUMP, [song, "--map"]),
            ]
            for program, args in cases:
                with self.subTest(args=args):
                    done = run(program, *args)
                    self.assertEqual(done.returncode, 1)
                    lines = done.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    after = args[args.index(song) + 1:]
                    misplaced = next(a for a in after if a.startswith("--")).split("=")[0]
                    self.assertEqual(
                        lines[0],
                        "%s: %s after the score: options go before it"
                        % (os.path.basename(program), misplaced),
                    )
                    self.assertEqual(os.listdir(folder), [])
        finally:
            os.rmdir(folder)

    def test_the_dump_without_a_score_shows_its_usage(self):
        done = run(DUMP, "--map")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(), "quintora-dump: usage: quintora-dump [--map] [--] SCORE\n")

    def test_a_double_dash_ends_the_options(self):
        folder = tempfile.mkdtemp(prefix="quintora-practice-")
        try:
            named = os.path.join(folder, "--from")
            with open(named, "wb") as f:
                f.write(b"Q 0 M\n")
            done = subprocess.run([PLAYER, "--", named], capture_output=True, timeout=60,
                                  env=dict(os.environ, QUINTORA_OUTPUT="null"),
                                  stdin=subprocess.DEVNULL, cwd=folder)
            self.assertEqual(done.returncode, 0, done.stderr)
            for score in (["--", "--from"], ["--map", "--", "--from"]):
                with self.subTest(dump=score):
                    done = subprocess.run([DUMP, *score], capture_output=True, timeout=60,
                                          stdin=subprocess.DEVNULL, cwd=folder)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertTrue(done.stdout.startswith(b"part list:" if len(score) == 2
                                                           else b"map words="))
        finally:
            os.remove(named)
            os.rmdir(folder)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    PLAYER, EXPORT, DUMP = (os.path.abspath(p) for p in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
