#!/usr/bin/env python3
"""Checks that every link of the installed Markdown texts leads to a file, a
folder or a heading that is installed too (tests/support/markdown_links.py).

    check_doc_links.py SHARE FILE...

SHARE: the installed share folder (/usr/share, or PREFIX/share), which the
links must not leave; FILE: the texts in it.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "support"))
from markdown_links import broken_links  # noqa: E402


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    share = os.path.abspath(sys.argv[1])
    entries = set()
    for folder, _, files in os.walk(share):
        entries.update(os.path.relpath(os.path.join(folder, f), share).replace(os.sep, "/")
                       for f in files)
    texts = {}
    for name in sys.argv[2:]:
        with open(name, encoding="utf-8") as text:
            texts[os.path.relpath(os.path.abspath(name), share).replace(os.sep, "/")] = text.read()
    problems = broken_links(entries, texts, within=share)
    for problem in problems:
        print("FAIL: " + problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
