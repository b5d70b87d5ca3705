#!/usr/bin/env bash
# The browser player: builds build-web/ with tools/web.sh, then drives the
# page in Debian's headless chromium (tests/web/): the engine's bytes against
# the native build's quintora-export, the page's editor, player, download and
# links, and the screenshot in docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
if [[ ! -x build/quintora-export ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)" >/dev/null
fi
bash tools/web.sh
node --test --test-concurrency=1 tests/web/
