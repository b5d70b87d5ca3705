#!/usr/bin/env bash
# Packages the VS Code extension into OUT_DIR/quintora-VERSION.vsix: the
# TextMate grammar and language settings of editors/textmate, this folder's
# manifest, and the client bundled with its libraries into one extension.js.
# The tools (esbuild, @vscode/vsce) and the client library are the pinned
# versions of package-lock.json, installed from npm into OUT_DIR/npm.
#   package.sh OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
tools=$out/npm
stage=$out/extension

mkdir -p "$tools"
cp "$here/package.json" "$here/package-lock.json" "$here/extension.js" "$tools/"
if [[ -f $tools/node_modules/.package-lock.json ]] &&
    cmp -s "$tools/node_modules/.installed-lock.json" "$here/package-lock.json"; then
    echo "packaging tools already installed in $tools"
else
    (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$here/package-lock.json" "$tools/node_modules/.installed-lock.json"
fi

rm -rf "$stage"
mkdir -p "$stage"
# VS Code loads the client from the extension's folder, which has no
# node_modules: the library goes into the one file; vscode is the host's.
"$tools/node_modules/.bin/esbuild" "$tools/extension.js" --bundle --platform=node \
    --format=cjs --target=node18 --minify --external:vscode --log-level=warning \
    --outfile="$stage/extension.js"
cp "$here/package.json" "$here/README.md" "$stage/"
cp "$root/editors/textmate/quintora.tmLanguage.json" \
    "$root/editors/textmate/language-configuration.json" "$stage/"
cp "$root/LICENSE" "$stage/LICENSE"

version=$(node -p 'require(process.argv[1]).version' "$here/package.json")
vsix=$out/quintora-$version.vsix
rm -f "$vsix"
(cd "$stage" && "$tools/node_modules/.bin/vsce" package --no-dependencies \
    --allow-missing-repository --out "$vsix" </dev/null)
echo "packaged $vsix"
