#!/usr/bin/env bash
# Checks the browser player in headless chromium against the Linux build.
#
# Builds build-web/ with tools/web.sh, then drives the page in Debian's
# headless chromium (tests/web/): the engine's bytes against the Linux build's
# quintora-export, the page's editor, player, download and links, and the
# screenshot in docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/install-deps.sh build test-build web-build web
bash tools/ci/native-build.sh quintora quintora-export >/dev/null
bash tools/web.sh
node --test --test-concurrency=1 tests/web/
