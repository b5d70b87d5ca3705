#!/usr/bin/env bash
# Checks the whole test suite (ctest) on the Linux build in build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/install-deps.sh build test-build unit
bash tools/ci/native-build.sh
ctest --test-dir build --output-on-failure -j"${QUINTORA_JOBS:-$(nproc)}"
