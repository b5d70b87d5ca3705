#!/usr/bin/env python3
"""The Debian package's copyright file carries Quintora's license alone. That
is all Debian asks while the programs link every library dynamically (each
library's own package carries its copyright): this checks, from the link maps
the build writes, that nothing else is linked in statically but the C
library's and GCC's start-up pieces, whose licenses ask no notice (glibc's
exception for them, the GCC Runtime Library Exception). Anything else needs
its notice in cmake/debian/copyright.in, and this says so. (The one library
compiled in, nlohmann-json's headers in quintora-lsp, shows in no map: its
notice is checked by check_copyright.py.)

usage: check_static_links.py BUILD"""

import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "support"))
from link_maps import linked_files  # noqa: E402

PROGRAMS = ["quintora", "quintora-export", "quintora-dump", "quintora-lsp"]
# The packages of the start-up files every program of the system links.
STARTUP_PACKAGES = re.compile(r"^(libc6-dev|libgcc-\d+-dev)$")


def owner(path):
    for candidate in (path, os.path.realpath(path)):
        done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True,
                              check=False)
        if done.returncode == 0:
            return done.stdout.split(":", 1)[0].strip()
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    maps = [os.path.join(build, f"{program}.map") for program in PROGRAMS]
    for name in maps:
        if not os.path.isfile(name):
            sys.exit(f"FAIL: no link map {name}: build the programs in {build} first")
    linked = linked_files(maps)
    problems = []
    for path in sorted(linked):
        package = owner(path)
        if package is None or not STARTUP_PACKAGES.match(package):
            problems.append(f"{path} (from {package or 'no Debian package'})")
    if problems:
        sys.exit("FAIL: linked statically into the programs, without a notice in the Debian "
                 "package: add it to cmake/debian/copyright.in:\n  " + "\n  ".join(problems))
    print(f"static links: only the start-up files of the C library and GCC "
          f"({len(linked)} files): no library linked in needs a notice of its own")


if __name__ == "__main__":
    main()
