#!/usr/bin/env bash
# Installs the protocol's client libraries that the node session uses (the
# pinned versions of tests/lsp/node/package-lock.json) into a folder of the
# build tree.
#   install_client.sh SOURCE_DIR TARGET_DIR
set -euo pipefail
source_dir=$1
target=$2
mkdir -p "$target"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$target/"
cd "$target"
if [[ -f node_modules/.package-lock.json ]] &&
    cmp -s package-lock.json "$source_dir/package-lock.json" &&
    [[ -d node_modules/vscode-jsonrpc && -d node_modules/vscode-languageserver-protocol ]]; then
    echo "client libraries already installed in $target"
    exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
echo "client libraries installed in $target"
