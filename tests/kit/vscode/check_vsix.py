"""Checks the packaged VS Code extension: what the .vsix holds, and what its
client does when VS Code activates it.

VS Code itself cannot run here, so activate_test.cjs loads the packaged
extension.js under node with a stand-in for the `vscode` module.

    check_vsix.py VSIX SOURCE_ROOT NODE
"""

import json
import subprocess
import sys
import tempfile
import zipfile
from xml.etree import ElementTree
from pathlib import Path

# vsce stores the license and the README under these names.
EXPECTED = {
    "extension/package.json",
    "extension/extension.js",
    "extension/quintora.tmLanguage.json",
    "extension/language-configuration.json",
    "extension/LICENSE.txt",
    "extension/readme.md",
}
# Beside the extension's own files, the package's two descriptors.
PACKAGE_FILES = {"[Content_Types].xml", "extension.vsixmanifest"}


def main() -> int:
    vsix, root, node = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    failures = []

    def check(condition: bool, what: str) -> None:
        print(("ok: " if condition else "FAIL: ") + what)
        if not condition:
            failures.append(what)

    with zipfile.ZipFile(vsix) as archive:
        names = set(archive.namelist())
        check(names == EXPECTED | PACKAGE_FILES,
              "the package holds the extension's files and its two descriptors"
              + ("" if names == EXPECTED | PACKAGE_FILES else f", not {sorted(names)}"))
        check(not any("node_modules" in name for name in names), "no node_modules")

        def read(name: str) -> bytes:
            return archive.read(name) if name in names else b""

        manifest = json.loads(read("extension/package.json") or b"{}")
        check(manifest == json.loads((root / "editors/vscode/package.json").read_bytes()),
              "the manifest is editors/vscode/package.json")
        contributes = manifest.get("contributes", {})
        languages = contributes.get("languages", [{}])
        check([(l.get("id"), l.get("extensions")) for l in languages] == [("quintora", [".qnt"])],
              "the language quintora for *.qnt")
        grammars = contributes.get("grammars", [{}])
        check([(g.get("language"), g.get("scopeName")) for g in grammars]
              == [("quintora", "source.quintora")], "the grammar source.quintora")
        referenced = [languages[0].get("configuration", ""), grammars[0].get("path", ""),
                      manifest.get("main", "")]
        check(all("extension/" + str(Path(p)) in names for p in referenced),
              f"the files the manifest names are in the package: {referenced}")
        setting = contributes.get("configuration", {}).get("properties", {}).get(
            "quintora.server.path", {})
        check(setting.get("default") == "quintora-lsp",
              "the setting quintora.server.path defaults to quintora-lsp")

        check(read("extension/quintora.tmLanguage.json")
              == (root / "editors/textmate/quintora.tmLanguage.json").read_bytes(),
              "the grammar is editors/textmate's, byte for byte")
        configuration = read("extension/language-configuration.json")
        check(configuration
              == (root / "editors/textmate/language-configuration.json").read_bytes(),
              "the language configuration is editors/textmate's, byte for byte")
        settings = json.loads(configuration or b"{}")
        check(settings.get("comments", {}).get("lineComment") == "/"
              and settings.get("brackets") == [["(", ")"]],
              "comments start with /, the brackets are ( )")
        check(read("extension/LICENSE.txt") == (root / "LICENSE").read_bytes(),
              "the license is the project's")
        identity = {}
        for element in ElementTree.fromstring(read("extension.vsixmanifest") or b"<a/>").iter():
            if element.tag.endswith("}Identity"):
                identity = element.attrib
        check((identity.get("Id"), identity.get("Version"), identity.get("Publisher"))
              == ("quintora", manifest.get("version"), "quintora"),
              "the package descriptor names quintora, its version and publisher")

        script = read("extension/extension.js").decode()
        # Bundled: the client library is inside, and nothing outside of node
        # and VS Code is required at run time.
        check("LanguageClient" in script and 'require("vscode-languageclient' not in script,
              "extension.js holds the client library")

        with tempfile.TemporaryDirectory() as scratch:
            for name in EXPECTED:
                archive.extract(name, scratch)
            here = Path(__file__).resolve().parent
            run = subprocess.run(
                [node, str(here / "activate_test.cjs"), str(Path(scratch) / "extension"),
                 str(here / "fake_server.cjs")],
                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
            sys.stdout.write(run.stdout)
            sys.stdout.write(run.stderr)
            check(run.returncode == 0, "activate() under node with a stand-in for vscode")

    if failures:
        print(f"{len(failures)} check(s) failed for {vsix}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
