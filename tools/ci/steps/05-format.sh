#!/usr/bin/env bash
# Checks that every C++ file of src/, tests/, tools/, bench/ and fuzz/ is as clang-format writes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/install-deps.sh format
# The files git keeps, so that build trees and generated files are left out.
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
unformatted=()
for file in "${files[@]}"; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done
if ((${#unformatted[@]} > 0)); then
    echo "quintora: format: ${#unformatted[@]} file(s) are not as clang-format writes them:" \
        "${unformatted[*]}; run: clang-format -i FILE..." >&2
    exit 1
fi
echo "format: ${#files[@]} files as clang-format writes them"
