#!/usr/bin/env python3
"""The Debian package's copyright file gives the notice of the one library
compiled into a program, nlohmann-json's headers in quintora-lsp, which no
link map shows: a paragraph for usr/bin/quintora-lsp that names the version
compiled in, every copyright holder that the library's own Debian copyright
file gives for its headers, and the Expat license its paragraphs name.

usage: check_copyright.py COPYRIGHT JSON_HEADER VERSION
  COPYRIGHT: the file the build writes (and installs); JSON_HEADER: the
  nlohmann/json.hpp that was compiled in; VERSION: its version"""

import re
import subprocess
import sys


def paragraphs(text):
    """Each paragraph as field -> value (continuation lines joined by LF)."""
    out = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, key = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")) and key:
                fields[key] += "\n" + line.strip()
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        out.append(fields)
    return out


def holders(value):
    return {h.strip() for h in value.split("\n") if h.strip()}


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    copyright_file, header, version = sys.argv[1:]
    with open(copyright_file, encoding="utf-8") as text:
        ours = paragraphs(text.read())
    owner = subprocess.run(["dpkg-query", "-S", header], capture_output=True, text=True,
                           check=False)
    if owner.returncode != 0:
        sys.exit(f"FAIL: no Debian package owns {header}")
    package = owner.stdout.split(":", 1)[0].strip()
    with open(f"/usr/share/doc/{package}/copyright", encoding="utf-8") as text:
        theirs = paragraphs(text.read())
    wanted = set()
    for paragraph in theirs:
        files = paragraph.get("Files", "").split()
        if any(f == "*" or f.startswith("include/") for f in files):
            wanted |= holders(paragraph["Copyright"])
            if paragraph.get("License") != "Expat":
                sys.exit(f"FAIL: {package} now says {paragraph.get('License')!r} for "
                         f"{' '.join(files)}: read it and update cmake/debian/copyright.in")
    lsp = [p for p in ours if p.get("Files") == "usr/bin/quintora-lsp"]
    problems = []
    if len(lsp) != 1:
        problems.append(f"{len(lsp)} paragraphs for usr/bin/quintora-lsp")
    else:
        missing = wanted - holders(lsp[0].get("Copyright", ""))
        if missing:
            problems.append(f"holders of {package} missing: {sorted(missing)}")
        if f"nlohmann-json {version} " not in lsp[0].get("Comment", "").replace("\n", " "):
            problems.append(f"the comment does not name nlohmann-json {version}")
        if lsp[0].get("License") != "Expat":
            problems.append("its license is not Expat")
    licenses = [p for p in ours if "License" in p and "Files" not in p]
    if not any(p["License"].startswith("Expat\n") and "Permission is hereby granted" in
               p["License"] for p in licenses):
        problems.append("no Expat license text")
    if problems:
        sys.exit("FAIL: " + copyright_file + ":\n  " + "\n  ".join(problems))
    print(f"copyright: nlohmann-json {version} compiled into quintora-lsp, "
          f"{len(wanted)} holders of {package} named, Expat")


if __name__ == "__main__":
    main()
