#!/usr/bin/env python3
"""Writes valid scores that, together, use the whole language: every command,
notes in all three modes with signs, accidentals and articulations, every
length with its triplet and dot suffixes, rests, bar labels, comments, repeat
groups, named and anonymous parts and their replays, harmonic, noise and
no-op waveform definitions, voice waveforms, layouts, tempos and tempo units,
key signatures, options and transpositions; some with CR LF line ends, lone
CRs or a Ctrl-Z and bytes after it. Each is short (a few seconds of sound), so
that hundreds export in moments.

The same seed gives the same files, byte for byte, on every machine.

usage: generate_scores.py --seed S --count N --out DIR
       writes DIR/gen_0000.qnt ... DIR/gen_{N-1}.qnt"""

import argparse
import os
import random

HEX = "0123456789ABCDEF"

# Lengths whose ticks stay within 255: letter, optional ":" triplet, dots.
LENGTHS = ["W", "W:", "W:."] + [
    letter + triplet + dots
    for letter in "HQISTX"
    for triplet in ("", ":")
    for dots in ("", ".", "..")
]
ACCIDENTALS = ["", "", "", "#", "##", "&", "&&", "%", "%#", "%&", "#&"]
ARTICULATIONS = ["", "", "", "'", '"', ",", ";"]


class ScoreWriter:
    """One score, written token by token with line breaks now and then."""

    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.line = []
        self.part_ids = []
        self.mode = "*"

    def token(self, text):
        self.line.append(text)
        if len(self.line) >= self.rng.randint(6, 16):
            self.newline()

    def newline(self, comment=None):
        if comment is not None:
            self.line.append("/ " + comment)
        if self.line:
            self.lines.append(" ".join(self.line))
        self.line = []

    def hex_digits(self, count, low=0, high=15):
        return "".join(HEX[self.rng.randint(low, high)] for _ in range(count))

    # Commands --------------------------------------------------------------

    def waveform_definition(self):
        letter = self.rng.choice("ABCDE")
        form = self.rng.choices("SRT", weights=(6, 3, 1))[0]
        if form == "S":
            # Harmonics 1..8, then a level that keeps the sums moderate.
            body = self.hex_digits(8) + self.hex_digits(1, 4, 14)
        elif form == "R":
            body = self.hex_digits(4) + self.rng.choice(["B400", "D008", "0000", "8016"])
            body += self.hex_digits(1, 2, 11)
        else:
            body = self.hex_digits(1)
        self.token("J" + letter + form + body)

    def part_settings(self, after_replay=False):
        rng = self.rng
        unit = rng.choice("HQQQIST")
        if rng.random() < 0.6:
            self.token("N" + unit)
        # Larger is slower: keep songs short, slower units with faster tempos.
        fastest, slowest = {"H": (0x02, 0x60), "Q": (0x02, 0x40), "I": (0x02, 0x20),
                            "S": (0x02, 0x10), "T": (0x02, 0x08)}[unit]
        self.token("=%02X" % rng.randint(fastest, slowest))
        for voice in rng.sample(range(1, 6), rng.randint(0, 3)):
            self.token("V%d" % voice)
            self.token("Y" + rng.choice("ABCDE"))
        if not after_replay and rng.random() < 0.5:
            self.token("Z%d" % rng.randint(0, 9))

    def global_settings(self):
        rng = self.rng
        if rng.random() < 0.5:
            self.token("K%d%s" % (rng.randint(0, 7), rng.choice("#&")))
        if rng.random() < 0.3:
            self.token("O%s" % rng.choice("0123"))
        if rng.random() < 0.4:
            self.token("%s%s" % (rng.choice("<>"), rng.choice(HEX)))
        if rng.random() < 0.4:
            voice = rng.randint(1, 5)
            self.token("V%d" % voice)
            self.token("U%s%s" % (rng.choice(["", "+", "-"]), rng.choice("0123456789ABCDE")))
        if rng.random() < 0.2:
            self.token("L" + rng.choice(HEX))

    # Notes -------------------------------------------------------------------

    def note(self):
        rng = self.rng
        if rng.random() < 0.12:
            return "$" + rng.choice(ARTICULATIONS)
        sign = rng.choice(["", "", "", "+", "-"])
        # G counts upward only, and never in the fixed-pitch mode.
        upward = sign == "+" or (sign == "" and self.mode == "*")
        degree = rng.choice(HEX + "G" if upward and self.mode != "_" else HEX)
        return sign + degree + rng.choice(ACCIDENTALS) + rng.choice(ARTICULATIONS)

    def voice_notes(self):
        rng = self.rng
        self.token(rng.choice(LENGTHS))
        for _ in range(rng.randint(1, 6)):
            if rng.random() < 0.1:
                self.mode = rng.choice("*@_")
                self.token(self.mode)
            if rng.random() < 0.15:
                self.token(rng.choice(LENGTHS))
            self.token(self.note())

    def measure(self):
        rng = self.rng
        voices = sorted(rng.sample(range(1, 6), rng.randint(1, 5)))
        for voice in voices:
            if voice != 1 or rng.random() < 0.3:
                self.token("V%d" % voice)
            self.voice_notes()
        if rng.random() < 0.2:
            # A label runs to the next space.
            self.token("M" + rng.choice(["1", "12", "4a", "_B", "9/x"]))
        else:
            self.token("M")
        if rng.random() < 0.15:
            self.newline(comment="measure")
        elif rng.random() < 0.3:
            self.newline()

    def measures(self):
        rng = self.rng
        for _ in range(rng.randint(1, 3)):
            if rng.random() < 0.2:
                # Every pass must start in the same note mode: the group is
                # read again from its "(".
                mode = self.mode
                self.token("(")
                self.measure()
                if self.mode != mode:
                    self.mode = mode
                    self.token(mode)
                self.token(")%s" % rng.choice("0123"))
            else:
                self.measure()

    # Parts -------------------------------------------------------------------

    def new_id(self):
        while True:
            part_id = self.rng.randint(1, 255)
            if part_id not in self.part_ids:
                self.part_ids.append(part_id)
                return part_id

    def score(self, number, seed):
        rng = self.rng
        self.newline(comment="generated score %d of seed %d" % (number, seed))
        for _ in range(rng.randint(0, 3)):
            self.waveform_definition()
        self.global_settings()
        self.part_settings()
        self.measures()
        for _ in range(rng.randint(0, 3)):
            kind = rng.random()
            if kind < 0.4:
                self.token("P%02X" % self.new_id())
            elif kind < 0.6 or not self.part_ids:
                self.newline()
                self.token("P")
                self.newline()
            else:
                # A replay, with settings of its own; notes after it would be
                # lost, so a new part follows.
                self.token("R%02X" % rng.choice(self.part_ids))
                if rng.random() < 0.5:
                    self.part_settings(after_replay=True)
                self.newline()
                self.token("P")
                self.newline()
            self.part_settings()
            if rng.random() < 0.3:
                self.global_settings()
            self.measures()
        if rng.random() < 0.3 and self.part_ids:
            self.token("R%02X" % rng.choice(self.part_ids))
        self.newline()
        text = "\n".join(self.lines) + ("\n" if rng.random() < 0.8 else "")
        data = text.encode("ascii")
        flavour = rng.random()
        if flavour < 0.15:
            data = data.replace(b"\n", b"\r\n")
        elif flavour < 0.2:
            data = data.replace(b" M", b" \rM", 2)  # a lone CR is ignored like a space
        elif flavour < 0.25:
            data += b"\x1a not part of the score: x y z\n"
        return data


def generate(seed, count, out):
    os.makedirs(out, exist_ok=True)
    paths = []
    for number in range(count):
        rng = random.Random(seed * 1000003 + number)
        path = os.path.join(out, "gen_%04d.qnt" % number)
        with open(path, "wb") as score:
            score.write(ScoreWriter(rng).score(number, seed))
        paths.append(path)
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--out", required=True)
    options = parser.parse_args()
    generate(options.seed, options.count, options.out)


if __name__ == "__main__":
    main()
