#!/usr/bin/env python3
"""The claim checker itself: it passes what a score does and catches what it
does not (the faults that were once in the reference and the examples).

    check_docs_test.py QUINTORA_DUMP WORK_DIR
"""

import sys
import tempfile
import unittest
from pathlib import Path

from check_docs import check_example, check_markdown
from score_claims import check_claims, parse_claims

PROGRAM = Path(sys.argv[1]) if len(sys.argv) > 1 else None
WORK = Path(sys.argv[2]) if len(sys.argv) > 2 else None


def faults(text, claim):
    return check_claims(PROGRAM, text, parse_claims(claim), WORK)


class Claims(unittest.TestCase):
    def test_claims_that_hold(self):
        cases = [
            ("Q (0 2 4 2 M )1\n", "passes: 2, plays: 5.57 s, notes: C4 E4 G4 E4 C4 E4 G4 E4"),
            ("(I 0 0 4 4 M\n)3 H 0\n", "passes: 4, ticks: 480"),
            ("Q 0 $ 4 $ M\n", "notes: C4 - G4 -"),
            ("Z6 V5 Q 0 V2 YE -7\n", "voice 5: C4, voice 2: C3, waves: D E D D D"),
            ("=B8 Q 0 P NH =90 H 0\n", "bpm: 89 115"),
            ("(S 0 1 2 3 4 5 6 7 8 9 A B C D E F )F\n", "error: 7"),
            ("V0 / a comment\nV6\n", "each line: error 3"),
            ("Q 0\n", ""),
        ]
        for text, claim in cases:
            with self.subTest(text=text):
                self.assertEqual(faults(text, claim), [])

    def test_claims_that_do_not_hold(self):
        # (score, claim, a word of the failure)
        cases = [
            ("Q (0 2 4 2 M)1\n", "passes: 2", "passes"),
            ("Q (0 2 4 2 M)1\n", "", "swallows"),
            ("(S 0 2 4 7 M)F\n", "", "swallows"),
            ("Q (0 2 / a comment )1\n", "", "never closes"),
            ("(S 0 2 4 7)F\n", "error: 7", "no error"),
            ("=B8 Q 0\n", "bpm: 90", "89.49"),
            ("Q 0 0 4 4\n", "notes: C4 C4 G4 G4", "C4 G4"),
            ("Q 0 2\n", "plays: 2.09 s", "1.393"),
            ("Q 0 2\n", "ticks: 144", "96"),
            ("YA M\n", "waves: D D D D D", "A D D D D"),
            ("Q x\n", "", "does not compile"),
            ("V2\nV3\n", "each line: error 3", "no error"),
            ("Q 0\n", "lasts: 1 s", "unknown claim"),
        ]
        for text, claim, word in cases:
            with self.subTest(text=text, claim=claim):
                found = faults(text, claim)
                self.assertTrue(any(word in fault for fault in found), found)


class Texts(unittest.TestCase):
    def write(self, name, text):
        path = Path(self.dir.name) / name
        path.write_text(text, encoding="utf-8")
        return path

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def test_a_markdown_text(self):
        good = self.write(
            "good.md",
            "```\nQ 0 2\n```\n<!-- notes: C4 E4 -->\n\n```sh\nls -l\n```\n\n"
            "| `=B8` | 89 | 0.67 |\n",
        )
        self.assertEqual(check_markdown(PROGRAM, good, WORK), [])
        bad = self.write("bad.md", "```\nls -l\n```\n\n| `=B8` | 90 | 0.67 |\n")
        found = check_markdown(PROGRAM, bad, WORK)
        self.assertTrue(any("name the language" in fault for fault in found), found)
        self.assertTrue(any("=B8 is 89.49" in fault for fault in found), found)

    def test_an_example_header(self):
        good = self.write("good.qnt", "/ a tune\n/ length: 0:03\n/ voices: 2\nQ 0 2 4 7 V2 W -7\n")
        self.assertEqual(check_example(PROGRAM, good, WORK), [])
        bad = self.write("bad.qnt", "/ a tune\n/ length: 0:05\n/ voices: 1\nQ 0 2 4 7 V2 W -7\n")
        found = check_example(PROGRAM, bad, WORK)
        self.assertTrue(any("header says 0:05" in fault for fault in found), found)
        self.assertTrue(any("2 voices sound" in fault for fault in found), found)
        silent = self.write("none.qnt", "/ a tune\nQ 0\n")
        found = check_example(PROGRAM, silent, WORK)
        self.assertTrue(any('"/ length: ..."' in fault for fault in found), found)


if __name__ == "__main__":
    WORK.mkdir(parents=True, exist_ok=True)
    unittest.main(argv=sys.argv[:1])
