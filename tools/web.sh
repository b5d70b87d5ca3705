#!/usr/bin/env bash
# The browser player: installs what is missing, compiles the core to
# WebAssembly with Debian's emscripten and bundles the page, leaving static
# files only in build-web/ (open build-web/index.html, or serve the folder).
#   bash tools/web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh web-build
jobs=${QUINTORA_JOBS:-$(nproc)}

# Debian's emscripten runs its JavaScript passes with the node on PATH and
# wants Debian's node modules (acorn); a Node.js from elsewhere does not look
# there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Built for size (-Os, also for the link's WebAssembly passes): the engine is
# most of the page's first load, and at 11025 samples a second its speed is
# far more than the sound needs.
emcmake cmake -S . -B build-web-engine -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-Os -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Os >/dev/null
cmake --build build-web-engine -j"$jobs"

# The editor and the bundler, pinned by web/package-lock.json.
(cd web && npm ci --no-audit --no-fund --loglevel=error)
node web/build.mjs build-web-engine/quintora_engine.mjs build-web
