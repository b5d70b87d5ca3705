#!/usr/bin/env bash
# The Debian package: checks that the programs link nothing statically whose
# notice its copyright file would need, builds it with CPack from the release
# build, has lintian check it (an error fails the step; warnings are shown),
# installs it on this machine like any other package, plays an installed
# example into a file with the installed quintora-export, checks that the man
# pages, the examples and the Vim files are where the system looks for them,
# and removes the package again, whatever happened.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
build=$root/${QUINTORA_PACKAGE_BUILD:-build}
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo=sudo; fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null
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
for page in quintora quintora-export quintora-dump; do
    [[ $(man -w "$page") == "/usr/share/man/man1/$page.1"* ]] || fail "man does not find $page(1)"
done
[[ -f /usr/share/doc/quintora/language.md ]] || fail "no language reference"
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
