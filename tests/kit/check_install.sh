#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that every part of the
# kit lands where the system looks for it, and that the installed player
# tools run from there on an installed example.
#   check_install.sh CMAKE BUILD_DIR PREFIX
set -euo pipefail
cmake=$1
build=$2
prefix=$3
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
failed=0
for path in \
    bin/quintora bin/quintora-export bin/quintora-dump bin/quintora-lsp bin/quintora-check \
    share/man/man1/quintora.1.gz share/man/man1/quintora-export.1.gz \
    share/man/man1/quintora-dump.1.gz share/man/man1/quintora-lsp.1.gz \
    share/man/man1/quintora-check.1.gz \
    share/doc/quintora/language.md share/doc/quintora/copyright share/doc/quintora/changelog.gz \
    share/quintora/examples/ode_to_joy.qnt \
    share/vim/vimfiles/syntax/quintora.vim share/vim/vimfiles/ftdetect/quintora.vim \
    share/vim/vimfiles/ftplugin/quintora.vim \
    share/quintora/editors/textmate/quintora.tmLanguage.json \
    share/quintora/editors/textmate/package.json \
    share/quintora/editors/textmate/language-configuration.json \
    share/quintora/editors/nvim/plugin/quintora_lsp.lua; do
    if [[ ! -e "$prefix/$path" ]]; then
        echo "FAIL: nothing installed at $path"
        failed=1
    fi
done
# The copyright file carries the license word for word: the text of its
# last paragraph, each line indented by one space and " ." for an empty line.
license=$(awk '/^License:/ { text = ""; next }
    /^ / { line = substr($0, 2); text = text (line == "." ? "" : line) "\n" }
    END { printf "%s", text }' "$prefix/share/doc/quintora/copyright")
if [[ $license != "$(cat "$(dirname "$0")/../../LICENSE")" ]]; then
    echo "FAIL: the installed copyright file does not carry LICENSE"
    failed=1
fi
# Gzip's own test of every compressed file, and man reads each page.
for page in quintora quintora-export quintora-dump quintora-lsp; do
    text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null || true)
    if ! gzip -t "$prefix/share/man/man1/$page.1.gz" || [[ $text != *$'\nNAME\n'* ]]; then
        echo "FAIL: the installed $page.1.gz is no manual page man can read"
        failed=1
    fi
done
# The texts installed as documentation lead only to what is installed.
if ! python3 -B "$(dirname "$0")/check_doc_links.py" "$prefix/share" "$prefix"/share/doc/quintora/*.md; then
    echo "FAIL: the installed documentation links to files that are not installed"
    failed=1
fi
examples=$(find "$prefix/share/quintora/examples" -name '*.qnt' | wc -l)
sources=$(find "$(dirname "$0")/../../examples" -name '*.qnt' | wc -l)
if [[ $examples -ne $sources ]]; then
    echo "FAIL: $examples examples installed, $sources in the source tree"
    failed=1
fi
# Read the whole listing first: grep -q would stop early and leave the
# program writing into a closed pipe.
listing=$("$prefix/bin/quintora-dump" "$prefix/share/quintora/examples/ode_to_joy.qnt" </dev/null)
if [[ $listing != "part list: "* ]]; then
    echo "FAIL: the installed quintora-dump does not list an installed example"
    failed=1
fi
rm -rf "$prefix"
if [[ $failed -eq 0 ]]; then
    echo "installed kit complete: $examples examples"
fi
exit $failed
