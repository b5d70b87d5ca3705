#!/usr/bin/env bash
# Runs the checks of tools/ci/steps/, each installing and building what it
# needs: the chosen steps in the order given, or every step in order (what CI
# runs). `--list` names the steps and what each checks.
#   bash tools/test.sh [--list | STEP...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A files=()
names=()
for file in tools/ci/steps/*.sh; do
    name=${file##*/}
    name=${name#*-}
    name=${name%.sh}
    files[$name]=$file
    names+=("$name")
done

if [[ ${1:-} == --list ]]; then
    for name in "${names[@]}"; do
        printf '%-9s %s\n' "$name" "$(sed -n '2s/^# //p' "${files[$name]}")"
    done
    exit 0
fi
chosen=("$@")
if ((${#chosen[@]} == 0)); then
    chosen=("${names[@]}")
    # Every package at once: one apt-get run rather than one per step.
    bash tools/install-deps.sh
fi
for name in "${chosen[@]}"; do
    if [[ -z ${files[$name]:-} ]]; then
        echo "quintora: test.sh: no step '$name'; the steps are: ${names[*]}" >&2
        exit 1
    fi
done

for name in "${chosen[@]}"; do
    echo "== ${files[$name]}"
    "${files[$name]}"
done
if (($# == 0)); then
    echo "all checks passed"
else
    echo "checks passed: ${chosen[*]}"
fi
