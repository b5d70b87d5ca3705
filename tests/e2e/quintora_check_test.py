"""quintora-check: the analysis' lines, statuses and JSON; and the score's
first warnings on the player's and the export's stderr.

usage: quintora_check_test.py QUINTORA-CHECK QUINTORA QUINTORA-EXPORT"""

import glob
import json
import os
import subprocess
import sys
import unittest

import e2e_support

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = PLAYER = EXPORT = None

W1 = ('warning: W1 the ")" is part of this bar label: the repeat group is never closed'
      " and plays once")
W1_HINT = "put a space between the bar line and the repeat: M )1"
ERROR2 = "error 2: expected an upper-case hex digit, a command or a note here"


def run(program, *args):
    done = subprocess.run([program, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60, check=False, env=dict(os.environ, QUINTORA_OUTPUT="null"))
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def bar_label_traps(count):
    """A score with `count` W1 warnings, one a line, at column 6 (and no other:
    the notes of two lines in a row differ, so that they do not join)."""
    return b"".join(b"Q %d M%d)1\n" % (i % 2 * 2, i + 1) for i in range(count))


class Check(e2e_support.ScoreDirTestCase):

    def test_lines_and_status_of_one_score(self):
        # The fault stands at the fixed error line's place; after the repeat
        # jumped back that runs a line ahead, and the true place follows.
        cases = [
            ("clean", b"Q 0 2 4 M\n", 0, []),
            ("warnings only", bar_label_traps(2), 1,
             ["%s:1:6: " + W1, "%s:1:6: note: " + W1_HINT,
              "%s:2:6: " + W1, "%s:2:6: note: " + W1_HINT]),
            ("fault", b"Q 0 x\n", 3,
             ["%s:1:5: " + ERROR2, "%s:1:5: note: commands are upper case: X"]),
            ("fault after a repeat", b"( Q 0\n1 )1\nQ 2 xx\n", 3,
             ["%s:4:5: " + ERROR2 + " (true position 3:5)",
              "%s:4:5: note: commands are upper case: X"]),
            ("fault of a replay", b"R05\n", 3,
             ["%s:1:3: error 4: part id already used by \"P\", or not yet defined for \"R\"",
              '%s:1:3: note: "R" replays a part written before it, by its id']),
        ]
        for name, contents, status, lines in cases:
            with self.subTest(name):
                path = self.score(contents)
                got = run(CHECK, path)
                self.assertEqual(got, (status, "".join(line % path + "\n" for line in lines),
                                       ""))

    def test_several_files_give_the_worst_status(self):
        clean = self.score(b"Q 0 M\n", "clean.qnt")
        warned = self.score(bar_label_traps(1), "warned.qnt")
        faulty = self.score(b"Q 0 x\n", "faulty.qnt")
        missing = os.path.join(self.dir, "missing.qnt")
        cannot = "quintora-check: cannot open %s: No such file or directory\n" % missing
        cases = [
            ([clean, clean], 0, ""),
            ([clean, warned], 1, ""),
            ([warned, missing], 2, cannot),
            ([missing, faulty, warned], 3, cannot),
        ]
        for files, status, stderr in cases:
            with self.subTest(files=[os.path.basename(f) for f in files]):
                got_status, stdout, got_stderr = run(CHECK, *files)
                self.assertEqual((got_status, got_stderr), (status, stderr))
                # Each file's lines in the order the files were named.
                named = [line.split(":")[0] for line in stdout.splitlines()]
                self.assertEqual(named, sorted(named, key=files.index))
                self.assertEqual(set(named), {f for f in files if f in (warned, faulty)})

    def test_json_holds_the_same_fields(self):
        warned = self.score(bar_label_traps(1), "warned.qnt")
        faulty = self.score(b"( Q 0\n1 )1\nQ 2 xx\n", "faulty.qnt")
        status, stdout, stderr = run(CHECK, "--json", warned, faulty)
        self.assertEqual((status, stderr), (3, ""))
        self.assertEqual(json.loads(stdout), [
            {"file": warned, "line": 1, "column": 6, "severity": "warning", "code": "W1",
             "message": W1.split("W1 ", 1)[1], "hint": W1_HINT},
            {"file": faulty, "line": 4, "column": 5, "severity": "error", "code": 2,
             "message": ERROR2.split(": ", 1)[1], "hint": "commands are upper case: X",
             "trueLine": 3, "trueColumn": 5},
        ])
        self.assertEqual(run(CHECK, "--json", self.score(b"Q 0 M\n")), (0, "[]\n", ""))

    def test_wrong_calls_check_nothing(self):
        usage = "usage: quintora-check [--json] [--] SCORE..."
        cases = [
            ([], "quintora-check: %s\n" % usage),
            (["--json"], "quintora-check: %s\n" % usage),
            (["--loud", "a.qnt"], "quintora-check: unknown option --loud; %s\n" % usage),
        ]
        for args, stderr in cases:
            with self.subTest(args=args):
                self.assertEqual(run(CHECK, *args), (2, "", stderr))

    def test_every_example_is_clean(self):
        examples = sorted(glob.glob(os.path.join(ROOT, "examples", "*.qnt")))
        self.assertTrue(examples)
        self.assertEqual(run(CHECK, *examples), (0, "", ""))


class WarningsBeforePlaying(e2e_support.ScoreDirTestCase):
    """The player and the export name a score's first three warnings on
    stderr, one line each, then how many more there are; stdout is as before."""

    def expected(self, program, path, count):
        lines = ["%s: %s:%d:6: %s; %s\n" % (program, path, i + 1, W1, W1_HINT)
                 for i in range(min(count, 3))]
        if count > 3:
            lines.append("%s: and %d more: quintora-check %s\n" % (program, count - 3, path))
        return "".join(lines)

    def test_first_warnings_then_a_count(self):
        for count in (0, 1, 3, 5):
            path = self.score(bar_label_traps(count) + b"Q 0 M\n")
            out = os.path.join(self.dir, "out.wav")
            for program, args in (("quintora", [path]), ("quintora-export", [path, out])):
                with self.subTest(program=program, count=count):
                    status, stdout, stderr = run(PLAYER if program == "quintora" else EXPORT,
                                                 *args)
                    self.assertEqual((status, stderr), (0, self.expected(program, path, count)))
                    self.assertTrue(stdout.startswith("Quintora 1.0b 11K"), stdout)
                    self.assertNotIn("W1", stdout)

    def test_a_fault_says_no_warnings(self):
        path = self.score(bar_label_traps(2) + b"Q x\n")
        status, _, stderr = run(PLAYER, path)
        self.assertEqual(status, 3)
        self.assertTrue(stderr.startswith("quintora: %s:3:3: error 2:" % path), stderr)
        self.assertNotIn("warning", stderr)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    CHECK, PLAYER, EXPORT = (os.path.abspath(p) for p in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
