#!/usr/bin/env bash
# Installs the TextMate engine that the grammar test uses (the pinned versions
# of tests/kit/textmate/package-lock.json) into a folder of the build tree.
#   install_engine.sh SOURCE_DIR TARGET_DIR
set -euo pipefail
source_dir=$1
target=$2
mkdir -p "$target"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$target/"
cd "$target"
if [[ -f node_modules/.package-lock.json ]] &&
    cmp -s package-lock.json "$source_dir/package-lock.json" &&
    [[ -d node_modules/vscode-textmate && -d node_modules/vscode-oniguruma ]]; then
    echo "engine already installed in $target"
    exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
echo "engine installed in $target"
