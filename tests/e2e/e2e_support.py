"""Running a program of the build on score files, for the end-to-end tests."""

import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None  # path of the program under test, from the command line

# A score that compiles goes on to play: on the player's null output, so that
# the tests stay silent on a machine with speakers and need no sound in CI.
_SILENT = dict(os.environ, QUINTORA_OUTPUT="null")


def main():
    """Takes the program path as the first argument, then runs the tests."""
    global PROGRAM
    if len(sys.argv) < 2:
        sys.exit("usage: %s PROGRAM [unittest arguments]" % sys.argv[0])
    PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


class Result:
    def __init__(self, completed):
        self.status = completed.returncode
        self.stdout = completed.stdout
        self.stderr = completed.stderr.decode("utf-8", "replace")


def run(*args, stdin=None):
    """Runs the program with `args`, no shell, no terminal; stdin is empty
    unless a file object is given."""
    completed = subprocess.run(
        [PROGRAM, *args],
        stdin=stdin if stdin is not None else subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        timeout=60,
        check=False,
        env=_SILENT,
    )
    return Result(completed)


def error_message(code, line, column):
    return b"\nerror %d near line:%d col:%d\n\n" % (code, line, column)


def exit_line(code):
    return b"\nexit(%d)\n" % code


class ScoreDirTestCase(unittest.TestCase):
    """Each test gets a fresh folder to write its score files into."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="quintora-e2e-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def score(self, contents, name="song.qnt"):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(contents)
        return path

    def assertPersonLines(self, stderr, program="quintora"):
        """Every message for a person is one stderr line that names the program."""
        for line in stderr.splitlines():
            self.assertTrue(line.startswith(program + ": "), stderr)
