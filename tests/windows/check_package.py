#!/usr/bin/env python3
"""Checks the Windows ZIP package: the four programs at the top of its one
folder, the examples, the language reference, the manual pages as text, the
README, the license and the third-party notices; that every link of its
Markdown files resolves inside the ZIP; that every library the build's link
maps show in the programs has its notice, with the version linked, and so has
the library of headers compiled into quintora-lsp.exe, and that the README's
License section names each of them; programs that import no DLL but Windows' own
(KERNEL32, msvcrt, WINMM); and, unpacked, its quintora-export.exe writes an
example's WAV file under wine.

usage: check_package.py ZIP BUILD
  BUILD: the cross build folder the ZIP was made in (its link maps)"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "support"))
from link_maps import linked_files  # noqa: E402
from package_notices import (broken_links, markdown_links,  # noqa: E402
                             missing_compiled_notices, missing_notices, notice_sections,
                             unnamed_in_license)
from wine_support import WinePrefix  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

PROGRAMS = ["quintora.exe", "quintora-export.exe", "quintora-dump.exe", "quintora-lsp.exe",
            "quintora-check.exe"]
# shlwapi.dll: libmpg123's file names (PathCombineW), a part of every Windows.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "shlwapi.dll", "winmm.dll"}


def fail(message):
    sys.exit("FAIL: " + message)


def imported_dlls(program):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], capture_output=True,
                          text=True, check=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
            if "DLL Name:" in line}


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith(f"{name}:"):
                return line.split("=", 1)[1].strip()
    fail(f"{build}/CMakeCache.txt has no {name}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    package, build = sys.argv[1:]
    top = os.path.basename(package)[: -len(".zip")]
    with zipfile.ZipFile(package) as archive:
        names = set(archive.namelist())
        wanted = [f"{top}/{name}" for name in PROGRAMS + ["README.md", "language.md", "midi.md", "LICENSE",
                                                          "THIRD-PARTY-NOTICES.txt"]]
        for name in wanted:
            if name not in names:
                fail(f"{package} has no {name}")
        # Each manual page as text a person reads in any editor.
        pages = sorted(os.path.basename(page)[: -len(".1")]
                       for page in glob.glob(os.path.join(ROOT, "docs", "man", "*.1")))
        for page in pages:
            name = f"{top}/man/{page}.txt"
            if name not in names:
                fail(f"{package} has no {name}")
            text = archive.read(name).decode("utf-8")
            if "\nNAME\n" not in text or "\nSYNOPSIS\n" not in text or "\b" in text:
                fail(f"{name} is no manual page as plain text")
        with open(os.path.join(ROOT, "LICENSE"), "rb") as license_file:
            if archive.read(f"{top}/LICENSE") != license_file.read():
                fail(f"the LICENSE in {package} is not the project's")
        entries = {name[len(top) + 1:] for name in names
                   if name.startswith(f"{top}/") and not name.endswith("/")}
        texts = {name: archive.read(f"{top}/{name}").decode("utf-8") for name in entries
                 if name.endswith(".md")}
        problems = broken_links(entries, texts)
        maps = [os.path.join(build, f"{program[:-len('.exe')]}.map") for program in PROGRAMS]
        for name in maps:
            if not os.path.isfile(name):
                fail(f"no link map {name}: was the ZIP made in {build}?")
        linked = linked_files(maps)
        deps = cache_value(build, "QUINTORA_WINDOWS_DEPS")
        notices = archive.read(f"{top}/THIRD-PARTY-NOTICES.txt").decode("utf-8")
        problems += missing_notices(notices, linked, deps)
        header = cache_value(build, "QUINTORA_NLOHMANN_JSON_HEADER")
        compiled = {"quintora-lsp.exe": header, "quintora-check.exe": header}
        problems += missing_compiled_notices(notices, compiled)
        problems += unnamed_in_license(texts["README.md"],
                                       [t for t in notice_sections(notices) if re.match(r"\d+\. ", t)])
        if problems:
            fail(f"{package}:\n  " + "\n  ".join(problems))
        examples = [name for name in names if name.startswith(f"{top}/examples/")
                    and name.endswith(".qnt")]
        if len(examples) < 1:
            fail(f"{package} has no examples")
        with tempfile.TemporaryDirectory(prefix="quintora-package-") as folder:
            archive.extractall(folder)
            unpacked = os.path.join(folder, top)
            for program in PROGRAMS:
                extra = imported_dlls(os.path.join(unpacked, program)) - SYSTEM_DLLS
                if extra:
                    fail(f"{program} needs {sorted(extra)}")
            with WinePrefix() as prefix:
                example = os.path.join(unpacked, sorted(examples)[0].split("/", 1)[1])
                out = os.path.join(folder, "example.wav")
                done = subprocess.run(
                    prefix.command(os.path.join(unpacked, "quintora-export.exe"), example, out),
                    env=prefix.environment(), stdin=subprocess.DEVNULL, capture_output=True,
                    timeout=120, check=False)
                if done.returncode != 0:
                    fail(f"the unpacked quintora-export.exe failed: {done.stderr!r}")
                with open(out, "rb") as wav:
                    if wav.read(4) != b"RIFF":
                        fail("the unpacked quintora-export.exe wrote no WAV file")
    print(f"{os.path.basename(package)}: {len(names)} entries, {len(examples)} examples, "
          f"{len(pages)} manual pages; "
          f"{sum(len(markdown_links(t)) for t in texts.values())} links in {len(texts)} "
          f"Markdown files resolve; {len(linked)} linked libraries and {len(compiled)} "
          "compiled in have their notices; "
          "the programs need only Windows' own DLLs; the unpacked export runs")


if __name__ == "__main__":
    main()
