#!/usr/bin/env bash
# Checks playback in real time through a private sound server, and prints the playback figures.
#
# The server has a null sink and is started and stopped by the checks
# themselves: gaplessness with every core busy, underrun recovery, a server
# that goes away mid-song. Then the playback figures (CPU share, key abort
# latency), printed, not judged. Run here rather than in ctest because the
# load would disturb the tests running beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/install-deps.sh build test-build playback
bash tools/ci/native-build.sh quintora quintora-export >/dev/null
python3 tests/playback/realtime_check.py build/quintora build/quintora-export
python3 tests/playback/playback_bench.py build/quintora 12
