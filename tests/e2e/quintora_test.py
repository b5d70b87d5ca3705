#!/usr/bin/env python3
"""End-to-end runs of the player: the banner, the argument check, loading and
the echo, the error message and the exit line, byte for byte, with the exit
status. A score that compiles is played on the player's null output, to its
end."""

import os

import e2e_support
from e2e_support import error_message, exit_line, run

BANNER = (
    b"Quintora 1.0b 11K\r\n"
    b"(c) 2026 the Quintora developers; free software, no warranty\r\n"
    b"\n"
)


class Arguments(e2e_support.ScoreDirTestCase):
    def test_argument_count_other_than_one(self):
        path = self.score(b"0")
        for args in ([], [path, path], [path, path, path]):
            with self.subTest(args=len(args)):
                result = run(*args)
                self.assertEqual(result.stdout, BANNER + exit_line(1))
                self.assertEqual(result.status, 1)
                self.assertPersonLines(result.stderr)

    def test_file_that_cannot_be_read(self):
        for path in (os.path.join(self.dir, "missing.qnt"), self.dir):
            with self.subTest(path=path):
                result = run(path)
                self.assertEqual(result.stdout, BANNER + exit_line(1))
                self.assertEqual(result.status, 1)
                self.assertIn(path, result.stderr)
                self.assertPersonLines(result.stderr)


class Outputs(e2e_support.ScoreDirTestCase):
    def test_an_output_that_is_not_built_in(self):
        path = self.score(b"Q0")
        for name in ("nowhere", "NULL", "null "):
            with self.subTest(name=name):
                result = run(path, output=name)
                self.assertTrue(result.stdout.startswith(BANNER))
                self.assertTrue(result.stdout.endswith(exit_line(1)))
                self.assertEqual(result.status, 1)
                self.assertPersonLines(result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn('"%s"' % name, result.stderr)
                self.assertIn("null", result.stderr.split("built in:")[1])


class Echo(e2e_support.ScoreDirTestCase):
    """Scores that compile: stdout is the banner and the echo, nothing more,
    and the song plays to its end."""

    def assertCompilesWithEcho(self, result, echo):
        self.assertEqual(result.stdout, BANNER + echo)
        self.assertEqual(result.status, 0, result.stderr)
        # These scores may warn (notes before a length letter): those lines
        # only, which tests/e2e/quintora_check_test.py checks.
        self.assertEqual(e2e_support.without_warnings(result.stderr), "")

    def test_echo_of_the_first_eight_lines(self):
        twelve = b"".join(b"/ line %d\n" % i for i in range(1, 13))
        cases = [
            ("empty file", b"", b"\r\n\r\n"),
            ("no line end at the end", b"A\nB", b"A\r\nB\r\n\r\n"),
            ("line end at the end", b"A\nB\n", b"A\r\nB\r\n\r\n\r\n"),
            ("CR LF line ends", b"A\r\nB\r\n", b"A\r\nB\r\n\r\n\r\n"),
            ("lone CR", b"A\rB", b"A\rB\r\n\r\n"),
            ("Ctrl-Z ends the text", b"A\x1a\nnot loaded: h x y", b"A\r\n\r\n"),
            (
                "twelve lines",
                twelve,
                b"".join(b"/ line %d\r\n" % i for i in range(1, 9)) + b"\r\n",
            ),
        ]
        for name, contents, echo in cases:
            with self.subTest(name):
                self.assertCompilesWithEcho(run(self.score(contents)), echo)

    def test_same_score_with_cr_lf_and_lf_line_ends(self):
        lf = b"Q\n=C0\n0 1\n"
        error = b"\nx"  # so that the whole of stdout is defined
        with_lf = run(self.score(lf + error, "lf.qnt"))
        with_crlf = run(self.score(lf.replace(b"\n", b"\r\n") + b"\r\nx", "crlf.qnt"))
        self.assertEqual(with_lf.stdout, with_crlf.stdout)
        self.assertEqual(
            with_lf.stdout,
            BANNER + b"Q\r\n=C0\r\n0 1\r\n\r\nx\r\n\r\n" + error_message(2, 5, 1) + exit_line(3),
        )


class EchoOnATerminal(e2e_support.ScoreDirTestCase):
    def test_control_bytes_in_caret_notation_on_a_terminal_and_unchanged_elsewhere(self):
        # A window title, a hidden cursor and a C1 CSI: caret notation on a
        # terminal, so the score cannot drive it; the bytes themselves to a pipe.
        score = b"/ \x1b]0;owned\x07 \x1b[?25l \xc2\x9b1m \xe2\x82\xac\rx\n\tx"
        shown = b"/ ^[]0;owned^G ^[[?25l M-BM-^[1m \xe2\x82\xac^Mx\r\n\tx\r\n\r\n"
        piped = score.replace(b"\n", b"\r\n") + b"\r\n\r\n"
        error = error_message(2, 2, 1) + exit_line(3)  # a tab is no command
        path = self.score(score)
        status, on_terminal = e2e_support.run_on_terminal(path)
        self.assertEqual(status, 3)
        self.assertEqual(on_terminal, BANNER + shown + error)
        result = run(path)
        self.assertEqual(result.status, 3)
        self.assertEqual(result.stdout, BANNER + piped + error)


class Memory(e2e_support.ScoreDirTestCase):
    def test_a_large_score_costs_about_its_own_size(self):
        self.assertMemoryNearScoreSize()


class Errors(e2e_support.ScoreDirTestCase):
    def test_score_with_an_error(self):
        # The message carries the reader's own count; the person's line on
        # stderr carries the true position, with the source line and a caret.
        cases = [
            ("first character", b"x", b"x\r\n\r\n", (2, 1, 1), "1:1: error 2:", "x\n^"),
            (
                "out-of-range voice",
                b"Q0\n(1)1\nV6 0",
                b"Q0\r\n(1)1\r\nV6 0\r\n\r\n",
                (3, 3, 2),
                "3:2: error 3:",
                "V6 0\n ^",
            ),
            (
                "line count run ahead by a repeat",
                b"(Q\n0)1\nx",
                b"(Q\r\n0)1\r\nx\r\n\r\n",
                (2, 4, 1),
                "3:1: error 2:",
                "x\n^",
            ),
            (
                "negative column after a repeat",
                b"(P05\n)1",
                b"(P05\r\n)1\r\n\r\n",
                (4, 2, -1),
                "1:4: error 4:",
                "(P05\n   ^",
            ),
            (
                "token cut short by the end",
                b"=6",
                b"=6\r\n\r\n",
                (2, 2, 0),
                "1:3: error 2:",
                "=6\n  ^",
            ),
            ("note too long", b"W.0", b"W.0\r\n\r\n", (6, 1, 3), "1:3: error 6:", "W.0\n  ^"),
        ]
        for name, contents, echo, (code, line, column), where, source in cases:
            with self.subTest(name):
                path = self.score(contents)
                result = run(path)
                self.assertEqual(
                    result.stdout, BANNER + echo + error_message(code, line, column) + exit_line(3)
                )
                self.assertEqual(result.status, 3)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 3, result.stderr)
                self.assertTrue(lines[0].startswith("quintora: %s:%s " % (path, where)), lines[0])
                self.assertEqual("\n".join(lines[1:]), source)


class UnwritableOutput(e2e_support.ScoreDirTestCase):
    def test_standard_output_that_cannot_be_written(self):
        # A lost error message or exit line is said on stderr, and the status
        # stays that of the failure. The banner and echo alone are not
        # looked at: a player with no one watching its output still plays.
        cases = [
            ("fault in the score", [b"x"], 3, True),
            ("no argument", [], 1, True),
            ("score that compiles", [b"Q024V2Q-7M"], 0, False),
        ]
        for output, stdout, reason in e2e_support.unwritable_outputs():
            for name, scores, status, said in cases:
                with self.subTest(output=output, case=name):
                    paths = [self.score(contents) for contents in scores]
                    result = e2e_support.run_with_unwritable_stdout(stdout, *paths)
                    self.assertEqual(result.status, status)
                    lost = "quintora: cannot write standard output: " + reason
                    if said:
                        self.assertEqual(result.stderr.splitlines()[-1], lost)
                        self.assertPersonLines(result.stderr.splitlines()[0])
                    else:
                        self.assertEqual(result.stderr, "")


class Paths(e2e_support.ScoreDirTestCase):
    def test_score_read_from_standard_input(self):
        for contents in (b"Q0\n1 x", b"Q0 1\n2"):
            with self.subTest(contents=contents):
                path = self.score(contents)
                from_file = run(path)
                with open(path, "rb") as f:
                    from_stdin = run("/dev/stdin", stdin=f)
                self.assertEqual(from_stdin.stdout, from_file.stdout)
                self.assertEqual(from_stdin.status, from_file.status)

    def test_path_longer_than_128_bytes(self):
        path = self.score(b"\n x", os.path.join(*(["d" * 50] * 4), "song.qnt"))
        self.assertGreater(len(path.encode()), 128)
        result = run(path)
        self.assertEqual(
            result.stdout, BANNER + b"\r\n x\r\n\r\n" + error_message(2, 2, 2) + exit_line(3)
        )
        self.assertEqual(result.status, 3)
        self.assertTrue(result.stderr.startswith("quintora: %s:2:2: error 2:" % path))


if __name__ == "__main__":
    e2e_support.main()
