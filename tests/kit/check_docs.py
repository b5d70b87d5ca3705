#!/usr/bin/env python3
"""Compiles every score a text shows and checks what the text says about it.

    check_docs.py QUINTORA_DUMP WORK_DIR FILE...

A FILE ending in .md: every fenced block without a language is a score (a
block of anything else names its language: ```text, ```sh). Each must compile,
and the claims in an HTML comment right after its closing fence must hold:

    ```
    Q (0 2 4 2 M )1
    ```
    <!-- plays: 5.57 s, passes: 2, notes: C4 E4 G4 E4 C4 E4 G4 E4 -->

The claims are listed in score_claims.py. A block whose claim is `error: N`
must fail with that error instead. A table of tempos (rows "| `=B8` | 90 |
0.67 |") must give those beats a minute and beat lengths.

A FILE ending in .qnt (an example): its opening comment block states
"/ length: M:SS" and "/ voices: N"; the score must last M:SS (to the second)
and N output slots must sound. In both kinds, a repeat group must close, and
no bar label may swallow its ")".
"""

import re
import sys
from pathlib import Path

from score_claims import check_claims, dump, parse_claims, repeat_faults

FENCE = re.compile(r"^( *)```(\S*)\s*$")
CLAIMS = re.compile(r"^\s*<!--(.*)-->\s*$")
TEMPO_ROW = re.compile(r"^\| `=([0-9A-F]{2})`[^|]*\| (\d+) \| (\d+\.\d\d) \|$")


def score_blocks(path: Path):
    """(line of the block, its text, the claim comment or None)."""
    lines = path.read_text(encoding="utf-8").splitlines()
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        start, indent, language = i + 1, len(fence.group(1)), fence.group(2)
        i += 1
        body = []
        while i < len(lines) and not FENCE.match(lines[i]):
            body.append(lines[i][indent:])
            i += 1
        i += 1  # the closing fence
        claim = None
        if i < len(lines) and CLAIMS.match(lines[i]):
            claim = CLAIMS.match(lines[i]).group(1)
        if language == "":
            yield start, "\n".join(body) + "\n", claim


def check_tempo_table(program, path: Path, work: Path):
    failures = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        row = TEMPO_ROW.match(line)
        if not row:
            continue
        value, bpm, seconds = row.groups()
        listing = dump(program, f"={value} Q 0\n".encode(), work)
        actual = listing.beats_per_minute()[0]
        beat = 60 / actual
        if round(actual) != int(bpm) or f"{beat:.2f}" != seconds:
            failures.append(
                f"{path.name}:{number}: ={value} is {actual:.2f} beats a minute, "
                f"{beat:.3f} s a beat; the table says {bpm} and {seconds}"
            )
    return failures


def check_markdown(program, path: Path, work: Path):
    failures = []
    blocks = 0
    for line, text, claim in score_blocks(path):
        blocks += 1
        try:
            faults = check_claims(program, text, parse_claims(claim or ""), work)
        except AssertionError as error:
            faults = [str(error)]
        failures += [f"{path.name}:{line}: {fault}" for fault in faults]
        if faults and claim is None and any("does not compile" in f for f in faults):
            failures.append(
                f"{path.name}:{line}: a block without a language is compiled as a score;"
                " name the language (```text) if it is not one"
            )
    print(f"{path.name}: {blocks} scores")
    return failures + check_tempo_table(program, path, work)


def check_example(program, path: Path, work: Path):
    text = path.read_text(encoding="latin-1")
    header = {}
    for line in text.splitlines():
        if not line.startswith("/"):
            break  # only the opening comment block counts
        match = re.match(r"/\s*(length|voices):\s*(\S+)\s*$", line)
        if match:
            header[match.group(1)] = match.group(2)
    failures = [f"{path.name}: {fault}" for fault in repeat_faults(text)]
    for key in ("length", "voices"):
        if key not in header:
            failures.append(f'{path.name}: no "/ {key}: ..." line in the opening comment')
    listing = dump(program, text.encode("latin-1"), work)
    if listing.status != 0:
        return failures + [f"{path.name}: does not compile: {listing.text.strip()}"]
    if "length" in header:
        minutes, _, secs = header["length"].partition(":")
        stated = int(minutes) * 60 + int(secs)
        if round(listing.seconds) != stated:
            failures.append(
                f"{path.name}: lasts {listing.seconds:.2f} s, its header says {header['length']}"
            )
    if "voices" in header:
        slots = len(listing.sounding_slots())
        if slots != int(header["voices"]):
            failures.append(f"{path.name}: {slots} voices sound, its header says {header['voices']}")
    print(f"{path.name}: {listing.seconds:.2f} s, {len(listing.sounding_slots())} voices")
    return failures


def main() -> int:
    program, work = Path(sys.argv[1]), Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    failures = []
    for name in sys.argv[3:]:
        path = Path(name)
        if path.suffix == ".qnt":
            failures += check_example(program, path, work)
        else:
            failures += check_markdown(program, path, work)
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
