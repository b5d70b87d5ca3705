#!/usr/bin/env bash
# Checks the Debian package: lintian, then installed, used and removed on this machine.
#
# Checks that the programs link nothing statically whose notice its copyright
# file would need (and that it has the notice of nlohmann-json, compiled into
# quintora-lsp), builds the package with CPack from the Linux build in build/, has lintian
# check it (an error fails the step; warnings are shown), installs it
# on this machine like any other package, plays an installed example into a
# file with the installed quintora-export, answers a language server session
# with the installed quintora-lsp, checks that the man pages, the
# examples and the Vim files are where the system looks for them (and that the
# installed texts link only to installed files), and removes
# the package again, whatever happened. Then packages the VS Code extension
# into build/vscode/ (its tools from npm; the unit step's test checks what it
# holds).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/install-deps.sh build test-build package
bash tools/ci/native-build.sh >/dev/null
build=$root/build
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo=sudo; fi

python3 tests/kit/check_static_links.py "$build"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
deb=$(ls "$build"/package/quintora_*.deb)
echo "built $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
# As root lintian says it would rather not be: that line is not about the package.
if ! lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2); then
    echo "FAIL: lintian reports errors in $(basename "$deb")"
    exit 1
fi
echo "lintian: no errors"

work=$(mktemp -d)
cleanup() {
    $sudo dpkg -r quintora >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
dpkg-query -W -f='installed ${Package} ${Version}\n' quintora

fail() {
    echo "FAIL: $*"
    exit 1
}
[[ $(command -v quintora-export) == /usr/bin/quintora-export ]] || fail "quintora-export is not on the PATH from /usr/bin"
example=/usr/share/quintora/examples/ode_to_joy.qnt
[[ -f $example ]] || fail "no $example"
(cd "$work" && /usr/bin/quintora-export "$example" ode.wav </dev/null >/dev/null) ||
    fail "the installed quintora-export failed on $example"
[[ $(head -c 4 "$work/ode.wav") == RIFF ]] || fail "the export is not a WAV file"
seconds=$(soxi -D "$work/ode.wav")
echo "exported $example: $seconds s"
stated=$(sed -n 's|^/ length: \([0-9]*\):\([0-9][0-9]\)$|\1 \2|p' "$example" | head -n 1)
awk -v s="$seconds" -v t="$stated" 'BEGIN { split(t, m, " "); want = m[1] * 60 + m[2]
    exit !(t != "" && s > want - 1 && s < want + 1) }' ||
    fail "the export lasts $seconds s, its header says ${stated/ /:}"
listing=$(/usr/bin/quintora-dump "$example" </dev/null) || fail "the installed quintora-dump failed"
[[ $listing == "part list: "* ]] || fail "the installed quintora-dump lists nothing"
/usr/bin/quintora-check "$example" </dev/null || fail "the installed quintora-check finds $example unclean"
# initialize, shutdown and exit: two answers and status 0.
session=""
for body in '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}' \
    '{"jsonrpc":"2.0","id":2,"method":"shutdown"}' '{"jsonrpc":"2.0","method":"exit"}'; do
    session+="Content-Length: ${#body}"$'\r\n\r\n'"$body"
done
answers=$(printf '%s' "$session" | /usr/bin/quintora-lsp) || fail "the installed quintora-lsp failed"
[[ $answers == *'"id":1'*'"positionEncoding":"utf-16"'* && $answers == *'"id":2'*'"result":null'* ]] ||
    fail "the installed quintora-lsp answered: $answers"
/usr/bin/python3 tests/kit/check_copyright.py /usr/share/doc/quintora/copyright \
    "$(grep '^QUINTORA_NLOHMANN_JSON_HEADER:' "$build/CMakeCache.txt" | cut -d= -f2)" \
    "$(sed -n 's/.*nlohmann-json \([0-9.]*\) .*/\1/p' "$build/copyright" | head -n 1)"
for page in quintora quintora-export quintora-dump quintora-lsp quintora-check; do
    [[ $(man -w "$page") == "/usr/share/man/man1/$page.1"* ]] || fail "man does not find $page(1)"
done
[[ -f /usr/share/doc/quintora/language.md ]] || fail "no language reference"
python3 -B tests/kit/check_doc_links.py /usr/share /usr/share/doc/quintora/*.md ||
    fail "the installed documentation links to files that are not installed"
if command -v vim >/dev/null; then
    cp "$example" "$work/song.qnt"
    vim -es -i NONE -c 'filetype plugin on' -c 'syntax on' -c "edit $work/song.qnt" \
        -c "call writefile([&filetype, exists('b:current_syntax') ? b:current_syntax : ''], '$work/vim.txt')" \
        -c 'qall!' </dev/null || true
    [[ $(cat "$work/vim.txt" 2>/dev/null) == $'quintora\nquintora' ]] ||
        fail "the installed Vim files do not highlight .qnt files"
fi

$sudo dpkg -r quintora >/dev/null
[[ ! -e /usr/bin/quintora-export ]] || fail "removing the package left /usr/bin/quintora-export"
echo "package installed, played an example, removed"

bash tools/ci/native-build.sh vscode-extension >/dev/null
vsix=$(ls "$build"/vscode/quintora-*.vsix)
entries=$(python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' "$vsix")
echo "built $(basename "$vsix"): $entries files"
