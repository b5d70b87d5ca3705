#!/usr/bin/env bash
# Checks the browser player in headless chromium against the Linux build.
#
# First the page's modules that need no browser, under node alone
# (tests/web/unit/). Then builds build-web/ with tools/web.sh and drives the
# page in Debian's headless chromium (tests/web/): the engine's bytes against
# the Linux build's quintora-export, the page's editor, player, download and
# links, and the screenshot in docs/ (node runs the unit tests again there:
# they take well under a second).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/install-deps.sh build test-build web-build web
node --test tests/web/unit/
bash tools/ci/native-build.sh quintora quintora-export >/dev/null
bash tools/web.sh
node --test --test-concurrency=1 tests/web/
