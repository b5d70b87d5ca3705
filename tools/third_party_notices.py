#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt for the Windows programs from what their
links really took in: the linker's maps name every archive and object file
that gave the programs code. Each is traced to where it came from (a library
that tools/windows-deps.sh built from a Debian source package, or a Debian
package of the cross compiler) and each source gets a section with its
version, where its sources are, and its license texts read from that source,
so that a new version or a new library can never leave a stale notice.
A library of headers only leaves no trace in a map: each is named with
--compiled-in PROGRAM=HEADER and traced to its Debian package the same way.

usage: third_party_notices.py --output FILE --project-version V --source-dir DIR
           --binary-dir DIR --deps-prefix PREFIX --deps-work DIR [--source-url URL]
           [--compiled-in PROGRAM=HEADER]... MAP...
"""

import argparse
import os
import re
import subprocess
import sys
import textwrap
import urllib.parse
from dataclasses import dataclass, field

RULE = "=" * 78
THIN = "-" * 78
COMMON_LICENSES = "/usr/share/common-licenses"


@dataclass
class Known:
    """What a person must be told about a source that a human has read:
    a title, which of its own license files apply to what is linked, a
    one-line license summary, and texts that must still be in its license
    files for that summary to hold (a new version that changes its terms
    stops the build here instead of shipping a wrong summary)."""
    title: str
    license_files: list
    summary: str
    expect: list
    lgpl: str = ""  # the LGPL's version, for one that lets the programs be linked again


KNOWN = {
    "libsndfile": Known(
        "libsndfile", ["COPYING"],
        "GNU Lesser General Public License 2.1 or later; a few of its parts under "
        "Apache-2.0, BSD-3-clause and other permissive terms (Debian's copyright file below "
        "says which)",
        ["GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1", "License: LGPL-2.1+"], lgpl="2.1"),
    "lame": Known(
        "LAME (libmp3lame)", ["COPYING", "LICENSE"],
        "GNU Library General Public License 2 or later; a few files under LGPL-2.1+; one, "
        "libmp3lame/fft.c, under the GPL by Debian's copyright file below, since its own note "
        "names no version or terms plainly",
        ["GNU LIBRARY GENERAL PUBLIC LICENSE", "Version 2, June 1991", "License: LGPL-2+",
         "Files: libmp3lame/fft.c", "give a link"], lgpl="2"),
    "mpg123": Known(
        "mpg123 (libmpg123)", ["COPYING"], "GNU Lesser General Public License 2.1",
        ["GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1", "License: LGPL-2.1"], lgpl="2.1"),
    "flac": Known("FLAC (libFLAC)", ["COPYING.Xiph"],
                  "BSD-3-clause (Xiph.Org); only the FLAC programs, which are not linked, "
                  "are under the GPL",
                  ["src/libFLAC/*", "License: BSD-3-clause"]),
    "libogg": Known("Ogg (libogg)", ["COPYING"], "BSD-3-clause (Xiph.Org)",
                    ["Redistributions in binary form must reproduce"]),
    "libvorbis": Known("Vorbis (libvorbis)", ["COPYING"], "BSD-3-clause (Xiph.Org)",
                       ["Redistributions in binary form must reproduce"]),
    "opus": Known("Opus (libopus)", ["COPYING"],
                  "BSD-3-clause, with the royalty-free patent licenses named in COPYING",
                  ["Redistributions in binary form must reproduce"]),
    "mingw-w64": Known(
        "mingw-w64 runtime and winpthreads", [],
        "the runtime (start-up code, C library additions, import libraries): ZPL-2.1 and "
        "public domain; winpthreads: MIT (Expat) and BSD-3-clause",
        ["License: ZPL-2.1", "Files: mingw-w64-libraries/winpthreads/*"]),
    "gcc-mingw-w64": Known(
        "GCC runtime libraries (libgcc, libstdc++)", [],
        "GNU General Public License 3 or later with the GCC Runtime Library Exception 3.1, "
        "which lets programs compiled by GCC link them under terms of their own choice",
        ["GCC RUNTIME LIBRARY EXCEPTION", "Version 3.1"]),
    "nlohmann-json3": Known(
        "JSON for Modern C++ (nlohmann-json)", [],
        "MIT (Expat); a library of headers only, compiled into the program named",
        ["Files: *", "License: Expat", "Permission is hereby granted"]),
}


@dataclass
class Section:
    source: str
    source_version: str
    built_here: bool                      # built by tools/windows-deps.sh
    linked: set = field(default_factory=set)
    compiled: set = field(default_factory=set)       # "HEADER (into PROGRAM)"
    packages: dict = field(default_factory=dict)     # binary package -> version
    copyrights: dict = field(default_factory=dict)   # copyright file -> binary package


def fail(message):
    sys.exit(f"third_party_notices: {message}")


def linked_files(maps, binary_dir):
    """Archives that gave at least one member, and object files loaded
    directly; the project's own (under the build folder) left out."""
    files = set()
    for name in maps:
        with open(name, encoding="utf-8", errors="replace") as text:
            lines = text.read().splitlines()
        in_members = False
        for line in lines:
            if line.startswith("Archive member included"):
                in_members = True
                continue
            if in_members and (line.startswith("Discarded input sections")
                               or line.startswith("Memory Configuration")):
                in_members = False
            if in_members:
                member = re.match(r"^(/[^(\s]*\.a)\(", line)
                if member:
                    files.add(member.group(1))
            loaded = re.match(r"^LOAD (/\S+\.o)$", line)
            if loaded:
                files.add(loaded.group(1))
    # The linker names the build's own archives relative to the folder it
    # ran in, somewhere in the build folder; everything else by its full path.
    own = os.path.realpath(binary_dir) + os.sep
    return {os.path.normpath(path) for path in files
            if os.path.isabs(path) and not os.path.realpath(path).startswith(own)}


def built_sources(deps_prefix, deps_work):
    """Source package -> version, of what tools/windows-deps.sh built."""
    built = {}
    for name in os.listdir(deps_prefix):
        if name.startswith(".built-"):
            with open(os.path.join(deps_prefix, name), encoding="utf-8") as stamp:
                built[name[len(".built-"):]] = stamp.read().strip()
    if not built:
        fail(f"{deps_prefix} has no libraries built by tools/windows-deps.sh")
    for source in built:
        if not os.path.isdir(os.path.join(deps_work, "src", source)):
            fail(f"no sources of {source} in {deps_work}/src: run tools/windows-deps.sh")
    return built


def source_of_built_archive(archive, built, deps_work):
    """The source package whose own build made an archive of this name."""
    name = os.path.basename(archive)
    owners = []
    for source in built:
        for folder, _, names in os.walk(os.path.join(deps_work, "build", source)):
            if name in names:
                owners.append(source)
                break
    if len(owners) != 1:
        fail(f"cannot tell which source built {archive} (candidates: {owners}); the builds "
             f"are kept in {deps_work}/build: remove the .built-* files in the prefix and "
             "run tools/windows-deps.sh to make them again")
    return owners[0]


def dpkg_owners(paths):
    """Path -> binary package, for files that Debian packages installed."""
    owners = {}
    for path in paths:
        for candidate in (path, os.path.realpath(path)):
            done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True,
                                  text=True, check=False)
            if done.returncode == 0:
                owners[path] = done.stdout.split(":", 1)[0].strip()
                break
        else:
            fail(f"{path} is linked into the programs, and no Debian package owns it")
    return owners


def package_fields(package):
    done = subprocess.run(["dpkg-query", "-W", "-f=${source:Package}\t${source:Version}\t"
                           "${Version}", package], capture_output=True, text=True, check=True)
    return done.stdout.split("\t")


def upstream_version(version):
    version = version.split(":", 1)[-1]
    return version.rsplit("-", 1)[0] if "-" in version else version


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as text:
        return text.read().rstrip("\n")


def snapshot_url(source, version):
    return ("https://snapshot.debian.org/package/"
            f"{source}/{urllib.parse.quote(version, safe='')}/")


def wrapped(label, text):
    return textwrap.fill(text, width=78, initial_indent=f"{label:<13}",
                         subsequent_indent=" " * 13, break_on_hyphens=False)


def block(title, text):
    return f"{THIN}\n{title}\n{THIN}\n\n{text}\n"


def quintora_sources(args):
    commit = ""
    done = subprocess.run(["git", "-C", args.source_dir, "rev-parse", "HEAD"],
                          capture_output=True, text=True, check=False)
    if done.returncode == 0:
        commit = done.stdout.strip()
        status = subprocess.run(["git", "-C", args.source_dir, "status", "--porcelain",
                                 "--untracked-files=no"], capture_output=True, text=True,
                                check=False)
        if status.stdout.strip():
            commit += " with changes not yet committed"
    what = f"Quintora {args.project_version}"
    if commit:
        what += f" (git commit {commit})"
    where = args.source_url or "from the same place as this ZIP"
    return what, where


def relinking(section, sections, args):
    what, where = quintora_sources(args)
    title = KNOWN[section.source].title
    deps = ", ".join(f"{s.source} {s.source_version}" for s in sections if s.built_here)
    archive = ", ".join(sorted(os.path.basename(a) for a in section.linked))
    paragraphs = [
        f"The programs link {title} statically. Its license lets you change it and "
        "link the programs with your changed version. All that takes is free "
        "software, and its sources are here:",
        f"- the sources and build scripts of the programs: {what}, {where}. "
        "They are under the MIT license (LICENSE);",
        f"- the Debian source packages of the libraries, at the very versions built "
        f"in: {deps}. On a Debian system `apt-get source NAME=VERSION` fetches one; "
        "each is also kept at https://snapshot.debian.org/package/NAME/VERSION/ "
        f"(for this library: {snapshot_url(section.source, section.source_version)}).",
        "To build the programs again from these sources, on Debian with the packages "
        "listed in tools/packages/build.txt and tools/packages/windows.txt:",
    ]
    commands = [
        "bash tools/windows-deps.sh",
        "cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake",
        "cmake --build build-windows",
        "(cd build-windows && cpack -G ZIP)",
    ]
    after = [
        "tools/windows-deps.sh fetches the Debian source packages above and builds "
        "them into build-windows-deps/prefix, once. To link a changed "
        f"{title}: build it with the options tools/windows-deps.sh gives it, install "
        f"it into build-windows-deps/prefix (replacing lib/{archive}), and run the "
        "last two commands again: they link the programs with it. The programs' own "
        "object files stay in build-windows/ (the libquintora_*.a archives and "
        "CMakeFiles/*.dir/), and each program's link command is in its link.txt "
        "there, should you rather link them by hand.",
    ]
    text = "\n\n".join(textwrap.fill(p, width=76, initial_indent="  ",
                                     subsequent_indent="    " if p.startswith("- ") else "  ")
                       for p in paragraphs)
    text += "\n\n" + "\n".join("      " + c for c in commands) + "\n\n"
    text += "\n\n".join(textwrap.fill(p, width=76, initial_indent="  ", subsequent_indent="  ")
                        for p in after)
    return (f"Changing it and linking the programs again (LGPL {KNOWN[section.source].lgpl}, "
            "section 6)\n\n" + text + "\n")


def section_title(section):
    """The library's name and its upstream version."""
    version = (section.source_version if section.built_here
               else sorted(section.packages.values())[0])
    return f"{KNOWN[section.source].title} {upstream_version(version)}"


def section_text(number, section, sections, args):
    known = KNOWN[section.source]
    parts = [f"{RULE}\n{number}. {section_title(section)}\n{RULE}\n"]
    fields = []
    if section.linked:
        fields.append(wrapped("Linked in:", ", ".join(sorted(os.path.basename(a)
                                                             for a in section.linked))))
    if section.compiled:
        fields.append(wrapped("Compiled in:", ", ".join(sorted(section.compiled))))
    if section.built_here:
        fields.append(wrapped("Version:", section.source_version))
        fields.append(wrapped("Built from:", f"Debian source package {section.source} "
                              f"{section.source_version}, by tools/windows-deps.sh"))
    else:
        versions = sorted(set(section.packages.values()))
        packages = ", ".join(f"{p} {v}" for p, v in sorted(section.packages.items()))
        fields.append(wrapped("Version:", ", ".join(versions)))
        fields.append(wrapped("Built from:", f"Debian packages {packages}; Debian source "
                              f"package {section.source} {section.source_version}"))
    fields.append(wrapped("Sources:", f"apt-get source {section.source}="
                          f"{section.source_version}, or "
                          f"{snapshot_url(section.source, section.source_version)}"))
    fields.append(wrapped("License:", known.summary))
    parts.append("\n".join(fields) + "\n")
    if known.lgpl:
        parts.append(relinking(section, sections, args))
    texts = []
    if section.built_here:
        tree = os.path.join(args.deps_work, "src", section.source)
        for name in known.license_files + ["debian/copyright"]:
            path = os.path.join(tree, name)
            if not os.path.isfile(path):
                fail(f"{section.source} has no {name}")
            texts.append((f"{name}, from the {section.source} {section.source_version} sources",
                          read_text(path)))
    else:
        for path, package in sorted(section.copyrights.items()):
            texts.append((f"{path}, Debian's copyright file of {package} "
                          f"{section.packages[package]}", read_text(path)))
    joined = "\n".join(text for _, text in texts)
    for wanted in known.expect:
        if wanted not in joined:
            fail(f"the license texts of {section.source} {section.source_version} no longer "
                 f"say {wanted!r}: read them and update the summary in {__file__}")
    parts.extend(block(title, text) for title, text in texts)
    return "\n".join(parts), joined


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True)
    parser.add_argument("--project-version", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--binary-dir", required=True)
    parser.add_argument("--deps-prefix", required=True)
    parser.add_argument("--deps-work", required=True)
    parser.add_argument("--source-url", default="")
    parser.add_argument("--compiled-in", action="append", default=[],
                        metavar="PROGRAM=HEADER")
    parser.add_argument("maps", nargs="+")
    args = parser.parse_args()

    files = linked_files(args.maps, args.binary_dir)
    built = built_sources(args.deps_prefix, args.deps_work)
    prefix = os.path.realpath(args.deps_prefix) + os.sep
    sections = {}
    system = sorted(f for f in files if not os.path.realpath(f).startswith(prefix))
    for path in sorted(set(files) - set(system)):
        source = source_of_built_archive(path, built, args.deps_work)
        sections.setdefault(source, Section(source, built[source], True)).linked.add(path)
    for path, package in dpkg_owners(system).items():
        source, source_version, version = package_fields(package)
        section = sections.setdefault(source, Section(source, source_version, False))
        section.linked.add(path)
        section.packages[package] = version
        copyright_file = os.path.realpath(f"/usr/share/doc/{package}/copyright")
        if not os.path.isfile(copyright_file):
            fail(f"{package} has no copyright file")
        section.copyrights.setdefault(copyright_file, package)
    for entry in args.compiled_in:
        program, _, header = entry.partition("=")
        if not header:
            fail(f"--compiled-in {entry}: PROGRAM=HEADER")
        for path, package in dpkg_owners([header]).items():
            source, source_version, version = package_fields(package)
            section = sections.setdefault(source, Section(source, source_version, False))
            include = os.path.realpath(path).split("/include/", 1)[-1]
            section.compiled.add(f"{include} (into {program})")
            section.packages[package] = version
            copyright_file = os.path.realpath(f"/usr/share/doc/{package}/copyright")
            if not os.path.isfile(copyright_file):
                fail(f"{package} has no copyright file")
            section.copyrights.setdefault(copyright_file, package)
    unknown = sorted(set(sections) - set(KNOWN))
    if unknown:
        fail(f"the programs now link code from {', '.join(unknown)}: add what its "
             f"license asks to KNOWN in {__file__}")

    order = sorted(sections.values(), key=lambda s: (not s.built_here, s.source != "libsndfile",
                                                     s.source))
    bodies, texts = [], []
    for number, section in enumerate(order, 1):
        body, text = section_text(number, section, order, args)
        bodies.append(body)
        texts.append(text)

    # Debian's copyright files name license texts by where Debian systems keep
    # them; away from Debian those texts are here, at the end.
    named = re.escape(COMMON_LICENSES) + r"/([A-Za-z0-9.+-]*[A-Za-z0-9+])"
    referenced = sorted(set(re.findall(named, "\n".join(texts))))
    appendix = []
    seen = set()
    for name in referenced:
        path = os.path.join(COMMON_LICENSES, name)
        if not os.path.isfile(path):
            continue
        real = os.path.realpath(path)
        if real in seen:
            continue
        seen.add(real)
        names = [n for n in referenced
                 if os.path.realpath(os.path.join(COMMON_LICENSES, n)) == real]
        if os.path.basename(real) not in names:
            names.append(os.path.basename(real))
        appendix.append((" and ".join(f"{COMMON_LICENSES}/{n}" for n in names),
                         read_text(real)))

    contents = [f"  {n}. {section_title(s)}" for n, s in enumerate(order, 1)]
    contents += [f"  Appendix: {title}" for title, _ in appendix]
    head = [
        f"Third-party software in Quintora {args.project_version} for Windows",
        "",
        textwrap.fill(
            "quintora.exe, quintora-export.exe, quintora-dump.exe and quintora-lsp.exe are each "
            "one file that needs no DLL beyond Windows' own: the libraries below are linked "
            "into them (or, for a library of headers only, compiled into the one named). "
            "Quintora itself is under the MIT license (see LICENSE). Each section names a "
            "library, the version linked in, where its sources are and its license texts: "
            "the license files of its sources, and the copyright file that Debian keeps for "
            "the package it comes from, which lists every copyright holder (it covers the "
            "whole package, so also tests and programs that are not linked in). Where a "
            "copyright file points to a license text under /usr/share/common-licenses, "
            "where Debian systems keep them, that text is in the appendix at the end.",
            width=78),
        "",
        "Contents",
        "",
        *contents,
        "",
    ]
    out = "\n".join(head) + "\n" + "\n".join(bodies)
    for title, text in appendix:
        out += f"\n{RULE}\nAppendix: {title}\n{RULE}\n\n{text}\n"
    old = None
    if os.path.exists(args.output):
        with open(args.output, encoding="utf-8") as previous:
            old = previous.read()
    if old != out:
        with open(args.output, "w", encoding="utf-8") as result:
            result.write(out)


if __name__ == "__main__":
    main()
