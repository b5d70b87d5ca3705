#!/usr/bin/env python3
"""The checks that check_package.py runs on the Windows ZIP, on small
fixtures: links that lead nowhere, and linked libraries whose notice is
missing, stale or incomplete."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tools"))
from link_maps import linked_files  # noqa: E402
from third_party_notices import KNOWN  # noqa: E402
from package_notices import (RULE, broken_links, missing_compiled_notices,  # noqa: E402
                             missing_notices, unnamed_in_license)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ENTRIES = {"README.md", "language.md", "LICENSE", "examples/twinkle.qnt"}
LANGUAGE = "# The language\n\n## 1. A first score\n\n## `V` d: select a voice\n"


class LinkTest(unittest.TestCase):
    def test_links(self):
        cases = [  # README text, a word of the problem (None: no problem)
            ("[a](language.md)", None),
            ("[a](examples/)", None),
            ("[a](./examples/twinkle.qnt)", None),
            ("[a](LICENSE 'title')", None),
            ('[a](LICENSE "the license")', None),
            ("[a](language.md#1-a-first-score)", None),
            ("[a](language.md#v-d-select-a-voice)", None),
            ("## Windows\n[a](#windows)", None),
            ("[a](#windows)", "no heading #windows"),
            ("[a](language.md#2-how-a-score-is-read)", "no heading"),
            ("[a](docs/language.md)", "no docs/language.md"),
            ("![player](docs/web_player.png)", "no docs/web_player.png"),
            ("[a][ref]\n\n[ref]: docs/fuzzing.md", "no docs/fuzzing.md"),
            ("[a](https://example.org/)", "out of the ZIP"),
            ("<https://example.org/>", "out of the ZIP"),
            ("[a](../LICENSE)", "out of the ZIP"),
            ("[a](/LICENSE)", "absolute"),
            ("[a](LICENSE#top)", "no headings"),
            ("`[a](nowhere.md)`", None),
            ("```\n[a](nowhere.md)\n```", None),
        ]
        for readme, problem in cases:
            with self.subTest(readme=readme):
                problems = broken_links(ENTRIES, {"README.md": readme, "language.md": LANGUAGE})
                if problem is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(problem, problems[0])

    def test_the_projects_own_readme_does_not_fit_the_zip(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as text:
            readme = text.read()
        problems = broken_links(ENTRIES, {"README.md": readme, "language.md": LANGUAGE})
        self.assertTrue(any("no docs/language.md" in p for p in problems), problems)


def section(title, linked, version, built_from, body):
    return (f"{RULE}\n{title}\n{RULE}\n\nLinked in:   {linked}\nVersion:     {version}\n"
            f"Built from:  {built_from}\n\n{body}\n")


LICENSE_TEXT = f"{'-' * 78}\nCOPYING\n{'-' * 78}\n\nthe license\n"
RELINK = ("Changing it and linking the programs again\n  bash tools/windows-deps.sh\n"
          "  apt-get source libsndfile=1.2.0-1 or "
          "https://snapshot.debian.org/package/libsndfile/1.2.0-1/\n"
          f"{LICENSE_TEXT}GNU LESSER GENERAL PUBLIC LICENSE\n")
SNDFILE = section("1. libsndfile 1.2.0", "libsndfile.a", "1.2.0-1",
                  "Debian source package libsndfile 1.2.0-1, by tools/windows-deps.sh", RELINK)
RUNTIME = section("2. mingw-w64 runtime 10.0.0", "crt2.o, libmingwex.a,\n             libpthread.a",
                  "10.0.0-3", "Debian packages mingw-w64-x86-64-dev 10.0.0-3", LICENSE_TEXT)


class NoticeTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="quintora-notices-")
        self.addCleanup(folder.cleanup)
        self.prefix = folder.name
        with open(os.path.join(self.prefix, ".built-libsndfile"), "w", encoding="utf-8") as stamp:
            stamp.write("1.2.0-1\n")
        self.linked = {os.path.join(self.prefix, "lib/libsndfile.a"), "/usr/mingw/lib/crt2.o",
                       "/usr/mingw/lib/libmingwex.a", "/usr/mingw/lib/libpthread.a"}

    def problems(self, notices):
        return missing_notices(notices, self.linked, self.prefix, lambda path: "10.0.0-3")

    def test_notices(self):
        cases = [  # notices, a word of each problem
            (SNDFILE + RUNTIME, []),
            (SNDFILE, ["crt2.o", "libmingwex.a", "libpthread.a"]),
            (SNDFILE + RUNTIME + RUNTIME.replace("2. ", "3. "),
             ["crt2.o", "libmingwex.a", "libpthread.a"]),
            (SNDFILE.replace("Version:     1.2.0-1", "Version:     1.1.0-1") + RUNTIME,
             ["libsndfile.a is from 1.2.0-1"]),
            (SNDFILE + RUNTIME.replace("10.0.0-3\n", "9.0.0-1\n", 1), ["is from 10.0.0-3"] * 3),
            (SNDFILE.replace("  bash tools/windows-deps.sh\n", "") + RUNTIME, ["windows-deps.sh"]),
            (SNDFILE.replace("Changing it and linking the programs again", "") + RUNTIME,
             ["linking the programs again"]),
            (SNDFILE + RUNTIME.replace(LICENSE_TEXT, ""), ["no license text"]),
        ]
        for notices, expected in cases:
            with self.subTest(notices=notices):
                problems = self.problems(notices)
                self.assertEqual(len(problems), len(expected), problems)
                for problem, word in zip(problems, expected):
                    self.assertIn(word, problem)

    def test_a_source_not_built_here(self):
        notices = SNDFILE.replace("package libsndfile", "package libsndfile2") + RUNTIME
        self.assertIn("no source package", self.problems(notices)[0])


JSON = (f"{RULE}\n8. JSON for Modern C++ (nlohmann-json) 3.11.2\n{RULE}\n\n"
        "Compiled in: nlohmann/json.hpp (into quintora-lsp.exe)\nVersion:     3.11.2-2\n\n"
        f"{LICENSE_TEXT}")


class CompiledInTest(unittest.TestCase):
    def test_a_library_of_headers(self):
        compiled = {"quintora-lsp.exe": "/usr/include/nlohmann/json.hpp"}
        cases = [  # notices, a word of each problem
            (SNDFILE + JSON, []),
            (SNDFILE, ["in 0 sections"]),
            (JSON.replace("quintora-lsp.exe", "quintora.exe"), ["in 0 sections"]),
            (JSON.replace("3.11.2-2\n", "3.10.5-1\n"), ["is from 3.11.2-2"]),
            (JSON.replace(LICENSE_TEXT, ""), ["no license text"]),
        ]
        for notices, expected in cases:
            with self.subTest(notices=notices):
                problems = missing_compiled_notices(notices, compiled, lambda path: "3.11.2-2")
                self.assertEqual(len(problems), len(expected), problems)
                for problem, word in zip(problems, expected):
                    self.assertIn(word, problem)


class LinkMapTest(unittest.TestCase):
    def test_members_and_objects_of_others_not_the_builds_own(self):
        lines = [
            "Archive member included to satisfy reference by file (symbol)",
            "",
            "/deps/lib/libsndfile.a(sndfile.c.obj)",
            "                              ../src/audio/libquintora_file_device.a(x.obj) (sf_open)",
            "../src/audio/libquintora_audio.a(mixer.cpp.obj)",
            "/usr/lib/gcc/../../x86_64-w64-mingw32/lib/libmingwex.a(lib64_libmingwex_a-mb.o)",
            "                              foo (bar)",
            "",
            "Discarded input sections",
            "/not/a/member.a(x.o)",
            "LOAD /usr/mingw/lib/crt2.o",
            "LOAD CMakeFiles/quintora.dir/objects.a",
            "LOAD /deps/lib/libvorbisenc.a",
        ]
        with tempfile.NamedTemporaryFile("w", suffix=".map", delete=False) as linker_map:
            linker_map.write("\n".join(lines) + "\n")
        self.addCleanup(os.unlink, linker_map.name)
        self.assertEqual(linked_files([linker_map.name]),
                         {"/deps/lib/libsndfile.a", "/usr/x86_64-w64-mingw32/lib/libmingwex.a",
                          "/usr/mingw/lib/crt2.o"})



class LicenseSectionTest(unittest.TestCase):
    def test_every_library_of_a_notice_is_named(self):
        titles = ["1. libsndfile 1.2.0", "8. GCC runtime libraries (libgcc, libstdc++) 12.2.0",
                  "10. JSON for Modern C++ (nlohmann-json) 3.11.2"]
        cases = [  # the License section, the titles it leaves out
            ("links libsndfile and the GCC runtime; compiles in nlohmann-json", []),
            ("links libsndfile and libstdc++; JSON for Modern C++", []),
            ("links libsndfile and the GCC runtime", [titles[2]]),
            ("links libsndfile-free and the GCC runtime; nlohmann-json", [titles[0]]),
        ]
        for text, unnamed in cases:
            with self.subTest(text=text):
                problems = unnamed_in_license(f"# R\n\n## License\n\n{text}\n\n## Next\n", titles)
                self.assertEqual(len(problems), len(unnamed), problems)
                for problem, title in zip(problems, unnamed):
                    self.assertIn(title, problem)
        self.assertEqual(len(unnamed_in_license("# R\n\nlibsndfile\n", titles)), 1)

    def test_the_zips_readme_names_every_library_the_notices_know(self):
        with open(os.path.join(ROOT, "docs", "windows-readme.md"), encoding="utf-8") as text:
            readme = text.read()
        titles = [f"{n}. {known.title} 1.0" for n, known in enumerate(KNOWN.values(), 1)]
        self.assertEqual(unnamed_in_license(readme, titles), [])


if __name__ == "__main__":
    unittest.main()
