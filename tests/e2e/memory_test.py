#!/usr/bin/env python3
"""End-to-end runs of the player and the export with little memory, a bound
on the address space as `ulimit -v` sets it: at every bound from the least
the programs start with to one where everything works, each run either ends
as it does without one, or with the memory status and its one line, and
leaves no file behind but a finished one. Not for a sanitizer's build, whose
shadow memory takes more address space than any such bound.

usage: memory_test.py QUINTORA QUINTORA-EXPORT"""

import os
import re
import resource
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A few seconds of every waveform, noise among them, in five voices.
SCORE = os.path.join(ROOT, "examples", "noise_blues.qnt")
PLAYER = EXPORT = None
MB = 1 << 20
STEP = MB // 4


def run(argv, limit, folder):
    def bound():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return subprocess.run(
        argv,
        cwd=folder,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=60,
        check=False,
        preexec_fn=bound,
        env=dict(os.environ, QUINTORA_OUTPUT="null"),
    )


def loads(limit):
    """Whether the dynamic loader finds room for both programs at `limit`:
    their own code runs (a missing score is status 1)."""
    with tempfile.TemporaryDirectory() as folder:
        return all(
            run(argv, limit, folder).returncode == 1
            for argv in ([PLAYER, "missing.qnt"], [EXPORT, "missing.qnt", "out.wav"])
        )


# What is run, and the files a finished run leaves in its folder, in the
# order they are written.
CASES = [
    ("player", lambda: [PLAYER, SCORE], []),
    *[
        ("." + ending, lambda ending=ending: [EXPORT, SCORE, "song." + ending], ["song." + ending])
        for ending in ("wav", "flac", "ogg", "opus", "mp3", "mid")
    ],
    (
        "--stems",
        lambda: [EXPORT, "--stems", SCORE, "song.ogg"],
        ["song-v%d.ogg" % v for v in range(1, 6)],
    ),
]


class LittleMemory(unittest.TestCase):
    def test_memory_that_runs_out_is_status_two_with_its_line_and_leaves_nothing(self):
        least = STEP
        while not loads(least):
            least += STEP
            self.assertLess(least, 256 * MB, "the programs do not start at all")
        problems = []  # one line each: the case, the bound and what went wrong
        for name, argv, finished in CASES:
            program = os.path.basename(argv()[0])
            ran_out = 0
            limit = least
            with tempfile.TemporaryDirectory() as folder:
                while True:
                    result = run(argv(), limit, folder)
                    left = sorted(os.listdir(folder))
                    for kept in left:
                        os.remove(os.path.join(folder, kept))
                    err = result.stderr.decode("utf-8", "replace")
                    seen = "%s at %d KB: status %d, %r, leaving %s" % (
                        name, limit // 1024, result.returncode, err[-200:], left)
                    if result.returncode == 0:
                        if left != finished:
                            problems.append(seen)
                        break
                    ran_out += 1
                    # Each file is complete or absent: the stems before the
                    # one that ran out stay.
                    if (result.returncode != 2 or left != finished[:len(left)]
                            or len(left) > len(finished[:-1])
                            or not re.fullmatch(r"%s: out of memory[^\n]*\n" % program, err)
                            or not result.stdout.endswith(b"\nexit(2)\n")):
                        problems.append(seen)
                    limit += STEP
                    if limit > least + 128 * MB:
                        problems.append("%s does not finish at %d MB" % (name, limit // MB))
                        break
            if ran_out == 0:
                problems.append("%s: the least bound leaves room for everything" % name)
        self.assertFalse(problems, "\n" + "\n".join(problems))


def main():
    global PLAYER, EXPORT
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    PLAYER, EXPORT = (os.path.abspath(path) for path in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)


if __name__ == "__main__":
    main()
