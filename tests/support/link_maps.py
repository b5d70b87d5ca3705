"""What the linker took into a program, read from the map it writes
(-Wl,-Map=FILE): the checks of the packages' notices start from it."""

import os
import re


def linked_files(maps):
    """Full paths of the archives that gave the programs a member, and of the
    object files linked directly; the build's own, which the linker names
    relative to its folder, are left out."""
    files = set()
    for name in maps:
        with open(name, encoding="utf-8", errors="replace") as text:
            content = text.read()
        _, found, members = content.partition("Archive member included")
        if not found:
            members = ""
        members = re.split(r"^(Discarded input sections|Memory Configuration)", members,
                           maxsplit=1, flags=re.M)[0]
        files.update(re.findall(r"^(/[^(\s]*\.a)\(", members, flags=re.M))
        files.update(re.findall(r"^LOAD (/\S*\.o)$", content, flags=re.M))
    return {os.path.normpath(f) for f in files}
