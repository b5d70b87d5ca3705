#!/usr/bin/env bash
# Installs the Debian packages of the named lists in tools/packages/ that are
# missing; with no list, those of every list.
#   bash tools/install-deps.sh [--dry-run] [LIST...]   (e.g. build, unit, web-build)
# --dry-run prints what would be installed and installs nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists_dir=$here/packages
dry_run=0
if [[ ${1:-} == --dry-run ]]; then
    dry_run=1
    shift
fi
every=()
for file in "$lists_dir"/*.txt; do
    name=${file##*/}
    every+=("${name%.txt}")
done
lists=("$@")
if ((${#lists[@]} == 0)); then
    lists=("${every[@]}")
fi

wanted=()
for list in "${lists[@]}"; do
    file=$lists_dir/$list.txt
    if [[ ! -f $file ]]; then
        echo "install-deps: no package list '$list'; the lists are: ${every[*]}" >&2
        exit 1
    fi
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        wanted+=("$pkg")
    done <"$file"
done

missing=()
declare -A seen=()
for pkg in "${wanted[@]}"; do
    [[ -n ${seen[$pkg]:-} ]] && continue
    seen[$pkg]=1
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
# Node.js may come with its own npm (then Debian's npm would conflict with it).
if [[ -n ${seen[nodejs]:-} ]] && ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
fi
if ((dry_run)); then
    echo "would install: ${missing[*]:-nothing}"
    exit 0
fi
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo=sudo; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
