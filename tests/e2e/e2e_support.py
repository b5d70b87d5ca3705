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


CLOSED = "closed"  # as `stdout`: the program starts with descriptor 1 closed


def run(*args, stdin=None, stdout=None):
    """Runs the program with `args`, no shell, no terminal; stdin is empty
    unless a file object is given. Standard output is captured unless
    `stdout` is a file object to write to, or CLOSED."""
    completed = subprocess.run(
        [PROGRAM, *args],
        stdin=stdin if stdin is not None else subprocess.DEVNULL,
        stdout=subprocess.PIPE if stdout is None else None if stdout == CLOSED else stdout,
        stderr=subprocess.PIPE,
        preexec_fn=(lambda: os.close(1)) if stdout == CLOSED else None,
        timeout=60,
        check=False,
        env=_SILENT,
    )
    return Result(completed)


def unwritable_outputs():
    """(name, stdout for `run`, the reason the program gives) for each kind of
    standard output that cannot be written."""
    return [
        ("full device", "/dev/full", "No space left on device"),
        ("closed", CLOSED, "Bad file descriptor"),
    ]


def run_with_unwritable_stdout(stdout, *args):
    if stdout == CLOSED:
        return run(*args, stdout=CLOSED)
    with open(stdout, "wb") as out:
        return run(*args, stdout=out)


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
