#!/usr/bin/env bash
# Playback in real time, through a private sound server with a null sink
# (started and stopped by the checks themselves): gaplessness with every core
# busy, underrun recovery, a server that goes away mid-song. Then the playback
# figures (CPU share, key abort latency), printed, not judged. Run here rather
# than in ctest because the load would disturb the tests running beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build="$root/build"
python3 "$root/tests/playback/realtime_check.py" "$build/quintora" "$build/quintora-export"
python3 "$root/tests/playback/playback_bench.py" "$build/quintora" 12
