#!/usr/bin/env python3
"""Checks that every relative link of a Markdown text leads to a file or
folder that is there beside it, as installed or packaged.

    check_doc_links.py FILE...

A link is [text](target) or ![text](target); a target with a scheme
(https:, mailto:) or only an anchor (#part) is not followed, and an anchor
after a path is not checked. Links in code (`...`, fenced blocks) are none.
"""

import re
import sys
from pathlib import Path

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*```")
CODE = re.compile(r"`[^`]*`")


def links(text):
    """(line number, target) of each link outside code."""
    in_fence = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        if in_fence:
            continue
        for match in LINK.finditer(CODE.sub("", line)):
            yield number, match.group(1)


def broken_links(path: Path):
    broken = []
    for number, target in links(path.read_text(encoding="utf-8")):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target) or target.startswith("#"):
            continue
        if not (path.parent / target.split("#", 1)[0]).exists():
            broken.append("%s:%d: %s is not there" % (path, number, target))
    return broken


def main():
    broken = [line for name in sys.argv[1:] for line in broken_links(Path(name))]
    for line in broken:
        print("FAIL: " + line)
    if not sys.argv[1:]:
        sys.exit(__doc__)
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
