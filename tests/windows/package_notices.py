"""Checks of what the Windows ZIP tells a person: that every link of its
Markdown files leads to a file or a heading inside the ZIP, and that every
library the linker took into the programs has its section in
THIRD-PARTY-NOTICES.txt, with the version that was linked. The libraries are
read from the linker's maps (tests/support/link_maps.py) on their own, not
from the script that writes the notices."""

import os
import posixpath
import re
import subprocess
import urllib.parse

RULE = "=" * 78


def _without_code(text):
    """The text with fenced blocks and code spans blanked (lines kept)."""
    out, fenced = [], False
    for line in text.split("\n"):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            out.append("")
        elif fenced:
            out.append("")
        else:
            out.append(re.sub(r"`[^`]*`", "``", line))
    return out


# [text](target "title"), ![alt](target), the target maybe in <>.
INLINE_LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]*)>?(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")


def markdown_links(text):
    """(line number, target) of every inline link, image and reference
    definition, outside code."""
    links = []
    for number, line in enumerate(_without_code(text), 1):
        for match in INLINE_LINK.finditer(line):
            links.append((number, match.group(1)))
        definition = re.match(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(\s|$)", line)
        if definition:
            links.append((number, definition.group(1)))
        for match in re.finditer(r"<([a-z][a-z0-9+.-]*:[^>\s]*)>", line):
            links.append((number, match.group(1)))
    return links


def heading_anchors(text):
    """The anchors a Markdown viewer gives the headings: lower case,
    punctuation dropped, spaces as hyphens, a repeated one numbered."""
    anchors, seen = set(), {}
    lines = text.split("\n")
    code = _without_code(text)
    for raw, line in zip(lines, code):
        heading = re.match(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not heading:
            continue
        title = re.match(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$", raw).group(1)
        slug = re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        anchors.add(slug if count == 0 else f"{slug}-{count}")
    return anchors


def broken_links(entries, texts):
    """Messages for the links of the Markdown files in texts (path -> text,
    paths relative to the ZIP's folder) that lead nowhere in entries (every
    file of that folder, relative too)."""
    folders = {posixpath.dirname(e) for e in entries}
    for folder in list(folders):
        while folder:
            folder = posixpath.dirname(folder)
            folders.add(folder)
    problems = []
    for source, text in sorted(texts.items()):
        for number, target in markdown_links(text):
            where = f"{source}:{number}: link {target!r}"
            if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("//"):
                problems.append(f"{where} leads out of the ZIP")
                continue
            path, _, anchor = target.partition("#")
            path = urllib.parse.unquote(path)
            if path.startswith("/"):
                problems.append(f"{where} is an absolute path")
                continue
            resolved = posixpath.normpath(posixpath.join(posixpath.dirname(source), path)) \
                if path else source
            if resolved.startswith("../") or resolved == "..":
                problems.append(f"{where} leads out of the ZIP")
            elif resolved not in entries and resolved.rstrip("/") not in folders:
                problems.append(f"{where}: no {resolved} in the ZIP")
            elif anchor:
                if resolved not in texts:
                    problems.append(f"{where}: {resolved} has no headings to point into")
                elif anchor not in heading_anchors(texts[resolved]):
                    problems.append(f"{where}: {resolved} has no heading #{anchor}")
    return problems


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
