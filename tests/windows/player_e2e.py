"""The player's end-to-end cases (tests/e2e/quintora_test.py) run against
quintora.exe under wine, with the Windows byte conventions: the banner and the
echo go out as they are, while everything written through the C library's
standard output and error is in text mode, so each LF there is CR LF. Then the
cases that only Windows has: its own path forms, a refused wave output device,
a file of more than 2 GiB."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import e2e_support  # noqa: E402
import windows_context  # noqa: E402
from wine_support import run_started, windows_path  # noqa: E402

# Wine with no sound driver: its wave output refuses to open.
NO_AUDIO = {"WINEDLLOVERRIDES": "mscoree,mshtml=;winepulse.drv,winealsa.drv,wineoss.drv=d"}
# A score that compiles plays on the player's null output, as in the Linux cases.
SILENT = dict(NO_AUDIO, QUINTORA_OUTPUT="null")


def wine_run(*args, stdin=None, stdout=None, env=None):
    """e2e_support.run for quintora.exe: stdout captured, a file object, or
    e2e_support.CLOSED."""
    prefix = windows_context.PREFIX
    closed = stdout == e2e_support.CLOSED
    options = dict(stdin=stdin if stdin is not None else subprocess.DEVNULL, timeout=120,
                   check=False, env=dict(prefix.environment(),
                                         **(env if env is not None else SILENT)))
    command = prefix.command(windows_context.program("quintora"), *args)
    if stdout is None:
        return e2e_support.Result(run_started(command, **options))
    completed = subprocess.run(
        command, stdout=None if closed else stdout, stderr=subprocess.PIPE,
        preexec_fn=(lambda: os.close(1)) if closed else None, **options)
    return e2e_support.Result(completed)


def text_mode(data):
    return data.replace(b"\n", b"\r\n")


# Before the cases are imported: they take these names from e2e_support.
e2e_support.run = wine_run
e2e_support.exit_line = lambda code: text_mode(b"\nexit(%d)\n" % code)
e2e_support.error_message = lambda code, line, column: text_mode(
    b"\nerror %d near line:%d col:%d\n\n" % (code, line, column))
# Windows' reasons, in our plain words where the C library's are not plain.
e2e_support.unwritable_outputs = lambda: [
    ("full device", "/dev/full", "the disk is full"),
    ("closed", e2e_support.CLOSED, "Bad file descriptor"),
]

import quintora_test  # noqa: E402
from quintora_test import BANNER  # noqa: E402

# Cases that have no counterpart on Windows: /dev/stdin as a path; a
# pseudo-terminal as standard output (wine puts its console between, which
# draws for itself); the process's peak memory (wine's own dwarfs a score's).
POSIX_ONLY = {"Paths": ["test_score_read_from_standard_input"]}
for class_name, names in POSIX_ONLY.items():
    for name in names:
        if hasattr(getattr(quintora_test, class_name), name):
            delattr(getattr(quintora_test, class_name), name)

# Every class of cases except EchoOnATerminal and Memory.
Arguments = quintora_test.Arguments
Echo = quintora_test.Echo
Errors = quintora_test.Errors
Paths = quintora_test.Paths
UnwritableOutput = getattr(quintora_test, "UnwritableOutput", None)
if UnwritableOutput is None:
    del UnwritableOutput


class WindowsOnly(e2e_support.ScoreDirTestCase):
    def test_windows_paths(self):
        # A drive letter and backslashes; the message names the path as given.
        path = self.score(b"Q0\n x")
        result = wine_run(windows_path(path))
        self.assertEqual(result.stdout, BANNER + b"Q0\r\n x\r\n\r\n"
                         + e2e_support.error_message(2, 2, 2) + e2e_support.exit_line(3))
        self.assertEqual(result.status, 3)
        self.assertTrue(result.stderr.startswith("quintora: %s:2:2: error 2:" % windows_path(path)),
                        result.stderr)
        for missing in (windows_path(os.path.join(self.dir, "missing.qnt")), windows_path(self.dir)):
            with self.subTest(missing=missing):
                result = wine_run(missing)
                self.assertEqual(result.stdout, BANNER + e2e_support.exit_line(1))
                self.assertEqual(result.status, 1)
                self.assertIn(missing, result.stderr)
                self.assertTrue(result.stderr.endswith("\r\n"), result.stderr)

    def test_no_wave_output_device_is_exit_4_said_plainly(self):
        result = wine_run(self.score(b"Q0"), env=NO_AUDIO)
        self.assertEqual(result.stdout, BANNER + b"Q0\r\n\r\n" + e2e_support.exit_line(4))
        self.assertEqual(result.status, 4)
        self.assertEqual(result.stderr, "quintora: no sound output device is available: connect "
                         "or turn one on, or choose it in Windows' sound settings\r\n")

    def test_a_file_of_more_than_2_gib(self):
        # Past what a 32-bit length holds; read whole, in text mode. Sparse:
        # eight lines, then zeros, the first of which is the fault.
        path = os.path.join(self.dir, "huge.qnt")
        with open(path, "wb") as huge:
            huge.write(b"Q\r\n" * 8)
            huge.truncate((2 << 30) + 4096)
        result = wine_run(path)
        echo = b"Q\r\n" * 8 + b"\r\n"
        self.assertEqual(result.stdout, BANNER + echo + e2e_support.error_message(2, 9, 1)
                         + e2e_support.exit_line(3))
        self.assertEqual(result.status, 3)
