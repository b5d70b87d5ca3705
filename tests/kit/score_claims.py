"""What a score really does, read from the listing of quintora-dump, and the
claims a text makes about it.

A claim is written as `key: value` items separated by commas:

    plays: 5.57 s        the whole score lasts that long (to the claim's decimals)
    ticks: 384           the frames of all parts add up to that many ticks
    passes: 2            the score's one repeat group is played that many times
    voice 2: C3 G3 -     the notes heard in voice 2, in order: a run of frames
                         of one pitch is one note (equal notes written side by
                         side join, as they sound), "-" is silence
    notes: C4 E4         the same for voice 1
    bpm: 138 115         the beats a minute of each part that plays, in order
    waves: A C C B E     the waveforms of voices 1 to 5 in the last part that
                         plays (in the last part, if none does)
    voices: 3            that many output slots sound at some point
    error: 7             the score does not compile: error 7
    each line: error 2   every line, compiled on its own, is error 2
"""

import re
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

SAMPLE_RATE = 11025

# Which output slot each voice plays in, per layout Z0 to Z9 (the compiler's
# table; a frame lists its pitches by slot).
VOICE_LAYOUTS = [
    [0, 1, 2, 3, 4],
    [0, 2, 1, 3, 4],
    [2, 0, 1, 3, 4],
    [0, 2, 3, 1, 4],
    [2, 0, 3, 1, 4],
    [2, 3, 0, 1, 4],
    [0, 2, 3, 4, 1],
    [2, 0, 3, 4, 1],
    [2, 3, 0, 4, 1],
    [2, 3, 4, 0, 1],
]


@dataclass
class Part:
    waves: list
    tempo_unit: int
    tempo: int
    frames: list = field(default_factory=list)  # (ticks, samples, [pitch per slot])


@dataclass
class Listing:
    status: int
    error: int | None
    parts: list
    text: str

    @property
    def samples(self):
        return sum(s for part in self.parts for _, s, _ in part.frames)

    @property
    def seconds(self):
        return self.samples / SAMPLE_RATE

    @property
    def ticks(self):
        return sum(t for part in self.parts for t, _, _ in part.frames)

    def slot_notes(self, slot):
        """The notes heard in one output slot: runs of one pitch, "-" for silence."""
        notes = []
        for part in self.parts:
            for _, _, pitches in part.frames:
                if not notes or notes[-1] != pitches[slot]:
                    notes.append(pitches[slot])
        return notes

    def sounding_slots(self):
        return {
            slot
            for part in self.parts
            for _, _, pitches in part.frames
            for slot, pitch in enumerate(pitches)
            if pitch != "-"
        }

    def beats_per_minute(self):
        """Of each part that plays a note, in order."""
        tempos = []
        for part in self.parts:
            if part.frames:
                ticks, samples, _ = part.frames[0]
                # A tick lasts TempoTable[tempo] x unit samples; a beat is 96
                # TempoTable[tempo] samples whatever the unit.
                per_tick = samples / ticks / part.tempo_unit
                tempos.append(60 * SAMPLE_RATE / (96 * per_tick))
        if not tempos:
            raise AssertionError("no part plays a note: no tempo to tell")
        return tempos


HEADER = re.compile(r"header @\d+.*: id \d+, waves ([A-E ]+), tempo unit (\d+), tempo (\d+), frames")
FRAME = re.compile(r"    @\d+ +(\d+) ticks +(\d+) samples  (.*)$")


def dump(program: Path, text: bytes, work: Path) -> Listing:
    score = work / "snippet.qnt"
    score.write_bytes(text)
    result = subprocess.run(
        [str(program), str(score)], stdin=subprocess.DEVNULL, capture_output=True, timeout=60
    )
    out = result.stdout.decode("latin-1")
    error = re.search(r"error (\d+) near line", out)
    parts = []
    if result.returncode == 0:
        for line in out.splitlines():
            header = HEADER.match(line)
            frame = FRAME.match(line)
            if header:
                parts.append(
                    Part(header.group(1).split(), int(header.group(2)), int(header.group(3)))
                )
            elif frame:
                parts[-1].frames.append(
                    (int(frame.group(1)), int(frame.group(2)), frame.group(3).split())
                )
    return Listing(result.returncode, int(error.group(1)) if error else None, parts, out)


def commands(text: str):
    """(line, character) of every command character, skipping comments and bar
    labels as the compiler does; ("M", label) for a bar line."""
    line = 1
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\n":
            line += 1
        elif c == "/":
            while i + 1 < len(text) and text[i + 1] != "\n":
                i += 1
        elif c == "M":
            start = i + 1
            while i + 1 < len(text) and text[i + 1] not in " \n":
                i += 1
            yield line, "M", text[start : i + 1]
            i += 1
            continue
        else:
            yield line, c, text[i + 1 : i + 2]
        i += 1


def repeat_faults(text: str):
    """A group with no ")" after it, or a ")" that a bar label swallows."""
    faults = []
    open_line = None
    for line, c, rest in commands(text):
        if c == "M" and ")" in rest:
            faults.append(f"line {line}: the bar label M{rest} swallows the ')': write M {rest}")
        elif c == "(":
            open_line = line  # an open group before it is given up, as the compiler does
        elif c == ")":
            open_line = None
    if open_line is not None:
        faults.append(f"line {open_line}: this repeat group never closes")
    return faults


def layout_of(text: str):
    layouts = {rest for _, c, rest in commands(text) if c == "Z"}
    if len(layouts) > 1:
        raise AssertionError("a voice's notes can be told only under one voice layout (Z)")
    return int(layouts.pop()) if layouts else 0


def parse_claims(comment: str):
    """`key: value, key: value` into a dict."""
    claims = {}
    for item in comment.split(","):
        item = item.strip()
        if not item:
            continue
        key, sep, value = item.partition(":")
        if not sep:
            raise AssertionError(f"claim {item!r} is not written as key: value")
        claims[key.strip()] = value.strip()
    return claims


def check_claims(program: Path, text: str, claims: dict, work: Path):
    """The list of claims that do not hold (empty when all do)."""
    if "each line" in claims:
        return check_each_line(program, text, claims.pop("each line"), claims, work)
    listing = dump(program, text.encode("latin-1"), work)
    failures = []
    if "error" in claims:
        if listing.error != int(claims["error"]):
            got = f"error {listing.error}" if listing.error else "no error"
            failures.append(f"error: {claims['error']} claimed, the compiler gives {got}")
        return failures
    if listing.status != 0:
        return [f"does not compile: {listing.text.strip()}"]
    failures += repeat_faults(text)
    for key, value in claims.items():
        if key == "plays":
            number = value.removesuffix("s").strip()
            decimals = len(number.partition(".")[2])
            actual = f"{listing.seconds:.{decimals}f}"
            if actual != number:
                failures.append(f"plays: {value} claimed, it lasts {listing.seconds:.3f} s")
        elif key == "ticks":
            if listing.ticks != int(value):
                failures.append(f"ticks: {value} claimed, it has {listing.ticks}")
        elif key == "passes":
            passes = count_passes(program, text, listing, work)
            if passes != int(value):
                failures.append(f"passes: {value} claimed, the group plays {passes} times")
        elif key == "notes" or re.fullmatch(r"voice [1-5]", key):
            voice = 1 if key == "notes" else int(key[-1])
            slot = VOICE_LAYOUTS[layout_of(text)][voice - 1]
            heard = listing.slot_notes(slot)
            if heard != value.split():
                failures.append(f"{key}: {value} claimed, it plays {' '.join(heard)}")
        elif key == "bpm":
            tempos = listing.beats_per_minute()
            if [str(round(t)) for t in tempos] != value.split():
                heard = " ".join(f"{t:.2f}" for t in tempos)
                failures.append(f"bpm: {value} claimed, it plays at {heard}")
        elif key == "waves":
            layout = VOICE_LAYOUTS[layout_of(text)]
            playing = [part for part in listing.parts if part.frames] or listing.parts
            waves = [playing[-1].waves[layout[v]] for v in range(5)]
            if waves != value.split():
                failures.append(f"waves: {value} claimed, the voices have {' '.join(waves)}")
        elif key == "voices":
            slots = len(listing.sounding_slots())
            if slots != int(value):
                failures.append(f"voices: {value} claimed, {slots} sound")
        elif key == "warnings":
            pass  # the editor's warnings: tests/analysis/doc_warnings_test.cpp checks them
        else:
            failures.append(f"unknown claim {key!r}")
    return failures


def count_passes(program: Path, text: str, listing: Listing, work: Path):
    """How often the one repeat group plays: the score's length against its
    length with the group's count set to 0 and to 1."""
    closes = [m for m in re.finditer(r"\)[0-9A-F]", text)]
    if len(closes) != 1:
        raise AssertionError("passes: can be told only of a score with one ')' and its digit")
    at = closes[0].start() + 1

    def ticks_with(digit):
        variant = dump(program, (text[:at] + digit + text[at + 1 :]).encode("latin-1"), work)
        return variant.ticks

    once, twice = ticks_with("0"), ticks_with("1")
    if twice == once:
        return 1  # the ")" does not repeat anything
    return 1 + (listing.ticks - once) // (twice - once)


def check_each_line(program: Path, text: str, claim: str, others: dict, work: Path):
    """Every line that holds more than a comment, compiled as a score of its own."""
    if others:
        raise AssertionError("each line: stands alone, with no other claim")
    match = re.fullmatch(r"error (\d+)", claim)
    if not match:
        raise AssertionError(f"each line: {claim} is not written as error N")
    failures = []
    for line in text.splitlines():
        score = line.split(" /")[0].strip()
        if not score or score.startswith("/"):
            continue
        for fault in check_claims(program, score + "\n", {"error": match.group(1)}, work):
            failures.append(f"{score}: {fault}")
    return failures
