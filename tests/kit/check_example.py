#!/usr/bin/env python3
"""Exports one example score and checks what a listener would notice first.

    check_example.py EXPORT_PROGRAM SCORE WORK_DIR

The score must open with a comment, and its opening comment block must say how
long it lasts ("/ length: M:SS"). The export must succeed, last that long
(within a second, the rounding of the stated length plus half a second), and
sound: no stretch of more than two seconds, at the start, in the middle or at
the end, may be silent. A rest holds its voice's last sample, so silence is a
stretch where neither channel moves, whatever level it stands at.
"""

import re
import struct
import subprocess
import sys
from pathlib import Path

TOLERANCE_SECONDS = 1.0
LONGEST_SILENCE_SECONDS = 2.0
WINDOW_SECONDS = 0.1


def stated_length(score: Path) -> float:
    lines = score.read_text(encoding="latin-1").splitlines()
    if not lines or not lines[0].startswith("/"):
        raise AssertionError(f"{score.name}: the first line is not a comment saying what the score is")
    for line in lines:
        if not line.startswith("/"):
            break  # only the opening comment block counts
        match = re.match(r"/\s*length:\s*(\d+):(\d\d)\s*$", line)
        if match:
            return int(match.group(1)) * 60 + int(match.group(2))
    raise AssertionError(f'{score.name}: no "/ length: M:SS" line in the opening comment')


def read_wav(path: Path):
    """Returns (rate, channels, bits, data bytes) of a PCM WAV file."""
    raw = path.read_bytes()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise AssertionError(f"{path.name}: not a RIFF WAVE file")
    pos = 12
    fmt = None
    data = None
    while pos + 8 <= len(raw):
        chunk_id, size = struct.unpack_from("<4sI", raw, pos)
        body = raw[pos + 8 : pos + 8 + size]
        if chunk_id == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body, 0)
        elif chunk_id == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise AssertionError(f"{path.name}: no fmt or data chunk")
    tag, channels, rate, _, block_align, bits = fmt
    if tag not in (1, 0xFFFE) or bits not in (8, 16):
        raise AssertionError(f"{path.name}: format {tag} with {bits} bits is not PCM this check reads")
    return rate, channels, bits, block_align, data


def channel_samples(data: bytes, channels: int, bits: int, block_align: int):
    """One list of integer samples per channel."""
    frames = len(data) // block_align
    if bits == 8:
        return [data[c : frames * block_align : block_align] for c in range(channels)]
    values = struct.unpack(f"<{frames * channels}h", data[: frames * block_align])
    return [values[c::channels] for c in range(channels)]


def longest_silence(samples_per_channel, rate: int, bits: int) -> float:
    window = max(1, int(rate * WINDOW_SECONDS))
    length = len(samples_per_channel[0])
    # A window sounds when some channel moves by more than a step or two.
    threshold = 2 if bits == 8 else 2 * 256
    longest = run = 0
    for start in range(0, length, window):
        moving = any(
            max(ch[start : start + window]) - min(ch[start : start + window]) > threshold
            for ch in samples_per_channel
        )
        run = 0 if moving else run + min(window, length - start)
        longest = max(longest, run)
    return longest / rate


def main() -> int:
    export, score, work = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    work.mkdir(parents=True, exist_ok=True)
    expected = stated_length(score)
    wav = work / (score.stem + ".wav")
    result = subprocess.run(
        [str(export), str(score), str(wav)], stdin=subprocess.DEVNULL, capture_output=True
    )
    if result.returncode != 0:
        sys.stdout.write(result.stdout.decode("latin-1"))
        sys.stdout.write(result.stderr.decode("latin-1"))
        print(f"FAIL: {score.name}: quintora-export exited with {result.returncode}")
        return 1
    rate, channels, bits, block_align, data = read_wav(wav)
    seconds = len(data) / block_align / rate
    samples = channel_samples(data, channels, bits, block_align)
    silence = longest_silence(samples, rate, bits) if len(data) else seconds
    wav.unlink()

    failures = []
    if abs(seconds - expected) > TOLERANCE_SECONDS:
        failures.append(f"lasts {seconds:.2f} s, its header says {expected // 60}:{expected % 60:02d}")
    if silence > LONGEST_SILENCE_SECONDS:
        failures.append(f"has {silence:.1f} s of silence in one stretch")
    print(
        f"{score.name}: {seconds:.2f} s (header {expected // 60}:{expected % 60:02d}), "
        f"{channels} channels at {rate} Hz, longest silence {silence:.1f} s"
    )
    for failure in failures:
        print(f"FAIL: {score.name} {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as error:
        print(f"FAIL: {error}")
        sys.exit(1)
