"""The lines the player and the export write on stderr about a score's
warnings before they play or write, for tests whose score may warn but that
check something else there."""

import re

_WARNING_LINE = re.compile(r"^quintora(-export)?: .*:\d+:\d+: warning: W\d+ |"
                           r"^quintora(-export)?: and \d+ more: quintora-check ")


def without_warnings(stderr):
    """`stderr` (text) without those lines."""
    return "".join(line for line in stderr.splitlines(keepends=True)
                   if not _WARNING_LINE.match(line))
