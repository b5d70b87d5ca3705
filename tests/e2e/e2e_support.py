"""Running a program of the build on score files, for the end-to-end tests."""

import os
import pty
import subprocess
import sys
import tempfile
import tty
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "support"))
from warning_lines import without_warnings  # noqa: E402,F401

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


def run(*args, stdin=None, stdout=None, output="null"):
    """Runs the program with `args`, no shell, no terminal; stdin is empty
    unless a file object is given. Standard output is captured unless
    `stdout` is a file object to write to, or CLOSED. `output` is the
    player's output by name (QUINTORA_OUTPUT)."""
    completed = subprocess.run(
        [PROGRAM, *args],
        stdin=stdin if stdin is not None else subprocess.DEVNULL,
        stdout=subprocess.PIPE if stdout is None else None if stdout == CLOSED else stdout,
        stderr=subprocess.PIPE,
        preexec_fn=(lambda: os.close(1)) if stdout == CLOSED else None,
        timeout=60,
        check=False,
        env=dict(_SILENT, QUINTORA_OUTPUT=output),
    )
    return Result(completed)


def run_on_terminal(*args):
    """Runs the program with standard output on a pseudo-terminal in raw
    mode (so the terminal changes no byte); returns (status, bytes shown)."""
    master, slave = pty.openpty()
    try:
        tty.setraw(slave)
        child = subprocess.Popen(
            [PROGRAM, *args],
            stdin=subprocess.DEVNULL,
            stdout=slave,
            stderr=subprocess.DEVNULL,
            env=_SILENT,
            start_new_session=True,  # no controlling terminal: no keys to read
        )
        os.close(slave)
        slave = None
        shown = bytearray()
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:  # EIO: the program has closed its end
                break
            if not data:
                break
            shown += data
        return child.wait(timeout=60), bytes(shown)
    finally:
        os.close(master)
        if slave is not None:
            os.close(slave)


def peak_memory(*args):
    """Runs the program with output discarded; returns (status, its peak
    resident memory in bytes)."""
    child = subprocess.Popen(
        [PROGRAM, *args],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        env=_SILENT,
    )
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, usage.ru_maxrss * 1024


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

    def assertMemoryNearScoreSize(self):
        """A large score costs its own size in memory and a few MB more: one
        with many lines, and one of a single line with a fault at its end
        (the echo and the diagnostic must not copy it)."""
        megabytes = 48
        line = b"/ a comment line, which the compiler passes over" + b"." * 13 + b"\n"
        scores = [
            ("many lines", b"Q024V2-7M\n", line * (1 << 14), b""),
            ("one line with a fault at its end", b"Q0", b" " * (1 << 20), b"x"),
        ]
        for name, head, middle, tail in scores:
            with self.subTest(name):
                # Written piece by piece: the program inherits the peak memory
                # of this process, from which it is started.
                path = os.path.join(self.dir, "large.qnt")
                with open(path, "wb") as f:
                    f.write(head)
                    while f.tell() < megabytes << 20:
                        f.write(middle)
                    f.write(tail)
                size = os.path.getsize(path)
                status, peak = peak_memory(path)
                self.assertIn(status, (0, 3))
                # A quarter of the score more would be a copy of part of it;
                # the sanitizer build has shadow memory and a runtime of its own.
                self.assertLess(peak, size * 1.25 + (16 << 20), name)

    def assertPersonLines(self, stderr, program="quintora"):
        """Every message for a person is one stderr line that names the program."""
        for line in stderr.splitlines():
            self.assertTrue(line.startswith(program + ": "), stderr)
