#!/usr/bin/env bash
# Renders a man page the way man(1) shows it and fails on any warning from the
# formatter, on a page without its NAME, SYNOPSIS, DESCRIPTION and EXIT STATUS
# sections, and on a page that names no example.
#   check_man.sh PAGE
set -euo pipefail
page=$1
name=$(basename "$page")
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>"$warnings")
if [[ -s "$warnings" ]]; then
    echo "FAIL: $name: the formatter warns:"
    cat "$warnings"
    exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    if ! grep -q "^$section\$" <<<"$text"; then
        echo "FAIL: $name: no $section section"
        exit 1
    fi
done
echo "$name: $(wc -l <<<"$text") lines, no warnings"
