"""The links of Markdown texts, and those that lead nowhere in the folder the
texts are shipped in (a package's, a ZIP's): each must lead to a file, a
folder or a heading that is there."""

import posixpath
import re
import urllib.parse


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


def broken_links(entries, texts, within="the ZIP"):
    """Messages for the links of the Markdown files in texts (path -> text,
    paths relative to one folder, such as the ZIP's) that lead nowhere in
    entries (every file of that folder, relative too); `within` names the
    folder in the messages."""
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
                problems.append(f"{where} leads out of {within}")
                continue
            path, _, anchor = target.partition("#")
            path = urllib.parse.unquote(path)
            if path.startswith("/"):
                problems.append(f"{where} is an absolute path")
                continue
            resolved = posixpath.normpath(posixpath.join(posixpath.dirname(source), path)) \
                if path else source
            if resolved.startswith("../") or resolved == "..":
                problems.append(f"{where} leads out of {within}")
            elif resolved not in entries and resolved.rstrip("/") not in folders:
                problems.append(f"{where}: no {resolved} in {within}")
            elif anchor:
                if resolved not in texts:
                    problems.append(f"{where}: {resolved} has no headings to point into")
                elif anchor not in heading_anchors(texts[resolved]):
                    problems.append(f"{where}: {resolved} has no heading #{anchor}")
    return problems
