#!/usr/bin/env python3
"""Checks the Windows ZIP package: the three programs at the top of its one
folder, the examples, the language reference and the README; programs that
import no DLL but Windows' own (KERNEL32, msvcrt, WINMM); and, unpacked, its
quintora-export.exe writes an example's WAV file under wine.

usage: check_package.py ZIP"""

import os
import subprocess
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import WinePrefix  # noqa: E402

PROGRAMS = ["quintora.exe", "quintora-export.exe", "quintora-dump.exe"]
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "winmm.dll"}


def fail(message):
    sys.exit("FAIL: " + message)


def imported_dlls(program):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], capture_output=True,
                          text=True, check=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
            if "DLL Name:" in line}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    package = sys.argv[1]
    top = os.path.basename(package)[: -len(".zip")]
    with zipfile.ZipFile(package) as archive:
        names = set(archive.namelist())
        wanted = [f"{top}/{name}" for name in PROGRAMS + ["README.md", "language.md"]]
        for name in wanted:
            if name not in names:
                fail(f"{package} has no {name}")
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
    print(f"{os.path.basename(package)}: {len(names)} entries, {len(examples)} examples; "
          "the programs need only Windows' own DLLs; the unpacked export runs")


if __name__ == "__main__":
    main()
