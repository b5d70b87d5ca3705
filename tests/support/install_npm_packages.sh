#!/usr/bin/env bash
# Installs the npm packages that a test uses (the pinned versions of
# SOURCE_DIR/package-lock.json) into a folder of the build tree, once: a folder
# that already holds the same lock file and the named packages is kept.
#   install_npm_packages.sh SOURCE_DIR TARGET_DIR PACKAGE...
set -euo pipefail
source_dir=$1
target=$2
shift 2
mkdir -p "$target"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$target/"
cd "$target"
installed=true
[[ -f node_modules/.package-lock.json ]] || installed=false
for package in "$@"; do
    [[ -d node_modules/$package ]] || installed=false
done
if $installed && cmp -s package-lock.json "$source_dir/package-lock.json"; then
    echo "$* already installed in $target"
    exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
echo "$* installed in $target"
