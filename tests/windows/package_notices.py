"""Checks of what the Windows ZIP tells a person: that every link of its
Markdown files leads to a file or a heading inside the ZIP
(tests/support/markdown_links.py), and that every library the linker took
into the programs has its section in THIRD-PARTY-NOTICES.txt, with the
version that was linked. The libraries are read from the linker's maps
(tests/support/link_maps.py) on their own, not from the script that writes
the notices."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "support"))
from markdown_links import broken_links, markdown_links  # noqa: E402,F401

RULE = "=" * 78


def notice_sections(text):
    """Title -> (fields, body) of each section between two rules."""
    lines = text.split("\n")
    starts = [i for i in range(len(lines) - 2) if lines[i] == RULE and lines[i + 2] == RULE]
    sections = {}
    for n, start in enumerate(starts):
        end = starts[n + 1] if n + 1 < len(starts) else len(lines)
        body = lines[start + 3:end]
        fields, key = {}, None
        for line in body:
            field = re.match(r"^([A-Z][A-Za-z ]*):\s+(.*)$", line)
            if field:
                key = field.group(1)
                fields[key] = field.group(2)
            elif key and line.startswith(" " * 13) and line.strip():
                fields[key] += " " + line.strip()
            elif not line.strip() and fields:
                break
        sections[lines[start + 1]] = (fields, "\n".join(body))
    return sections


def dpkg_version(path):
    """The version of the Debian package that installed path, or None."""
    for candidate in (path, os.path.realpath(path)):
        owner = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True,
                               check=False)
        if owner.returncode == 0:
            package = owner.stdout.split(":", 1)[0].strip()
            return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                  capture_output=True, text=True, check=True).stdout
    return None


# The libraries under the LGPL, which must say where their sources are and how
# to link the programs again: archive -> (source package, its license's title).
LGPL_ARCHIVES = {
    "libsndfile.a": ("libsndfile", "GNU LESSER GENERAL PUBLIC LICENSE"),
    "libmp3lame.a": ("lame", "GNU LIBRARY GENERAL PUBLIC LICENSE"),
    "libmpg123.a": ("mpg123", "GNU LESSER GENERAL PUBLIC LICENSE"),
}


def missing_notices(notices, linked, deps_prefix, version_of=dpkg_version):
    """Messages for each linked library without a section that lists it and
    gives the version linked, license texts, and for a library under the LGPL
    (libsndfile, LAME, mpg123) where its sources are and how to link the
    programs again. A library outside
    deps_prefix comes from the Debian package version_of(path) names."""
    sections = notice_sections(notices)
    problems = []
    prefix = os.path.realpath(deps_prefix) + os.sep
    checked = set()
    for path in sorted(linked):
        name = os.path.basename(path)
        holders = [title for title, (fields, _) in sections.items()
                   if name in re.split(r",\s*", fields.get("Linked in", ""))]
        if len(holders) != 1:
            problems.append(f"{name} ({path}) is in {len(holders)} sections of the notices")
            continue
        title = holders[0]
        fields, body = sections[title]
        version = fields.get("Version", "")
        if os.path.realpath(path).startswith(prefix):
            built = re.search(r"Debian source package (\S+) (\S+), by tools/windows-deps\.sh",
                              fields.get("Built from", ""))
            stamp = os.path.join(deps_prefix, f".built-{built.group(1)}") if built else ""
            if not built or not os.path.isfile(stamp):
                problems.append(f"{title}: no source package that tools/windows-deps.sh built")
                continue
            with open(stamp, encoding="utf-8") as text:
                wanted = text.read().strip()
        else:
            wanted = version_of(path)
            if wanted is None:
                problems.append(f"{path} is linked, and no Debian package owns it")
                continue
        if wanted not in re.split(r",\s*", version):
            problems.append(f"{title}: version {version!r}, but {name} is from {wanted}")
        if title in checked:
            continue
        checked.add(title)
        if body.count("-" * 78) < 2:
            problems.append(f"{title}: no license text")
        for archive, (source, license_title) in LGPL_ARCHIVES.items():
            if archive not in re.split(r",\s*", fields["Linked in"]):
                continue
            for needed in (license_title, "linking the programs again",
                           "bash tools/windows-deps.sh", f"apt-get source {source}={wanted}",
                           f"snapshot.debian.org/package/{source}/"):
                if needed not in body:
                    problems.append(f"{title}: does not say {needed!r}")
    return problems


def missing_compiled_notices(notices, compiled, version_of=dpkg_version):
    """Messages for each library of headers only that a program has compiled
    in (compiled: program -> the header's path) without a section that names
    the header and the program under "Compiled in", the version of the Debian
    package that installed the header, and license texts."""
    sections = notice_sections(notices)
    problems = []
    for program, header in sorted(compiled.items()):
        include = os.path.realpath(header).split("/include/", 1)[-1]
        wanted = f"{include} (into {program})"
        holders = [title for title, (fields, _) in sections.items()
                   if wanted in re.split(r",\s*", fields.get("Compiled in", ""))]
        if len(holders) != 1:
            problems.append(f"{wanted} is in {len(holders)} sections of the notices")
            continue
        fields, body = sections[holders[0]]
        version = version_of(header)
        if version is None:
            problems.append(f"{header} is compiled in, and no Debian package owns it")
        elif version not in re.split(r",\s*", fields.get("Version", "")):
            problems.append(f"{holders[0]}: version {fields.get('Version', '')!r}, but "
                            f"{include} is from {version}")
        if body.count("-" * 78) < 2:
            problems.append(f"{holders[0]}: no license text")
    return problems


def library_names(title):
    """What a README may call the library of a notice's title such as
    "10. JSON for Modern C++ (nlohmann-json) 3.11.2": the first word of its
    name, and each name in its parentheses."""
    name = re.sub(r"^\d+\.\s+", "", title).rsplit(" ", 1)[0]
    names = [name.split(" ", 1)[0]]
    for inner in re.findall(r"\(([^)]*)\)", name):
        names += [n.strip() for n in inner.split(",")]
    return names


def unnamed_in_license(readme, titles):
    """Messages for each notice (by its title) whose library the README's
    "License" section names by none of its names."""
    section = re.search(r"^## License\n(.*?)(?=^## |\Z)", readme, re.S | re.M)
    if section is None:
        return ["the README has no License section"]
    text = section.group(1)
    return [f"the README's License section does not name {title!r}" for title in titles
            if not any(re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", text)
                       for name in library_names(title))]
