#!/usr/bin/env bash
# Checks that the benchmark program builds and runs each benchmark once, briefly.
#
# No figure is judged here: the speed is measured by hand (see
# bench/README.md), not on a shared CI machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/ci/native-build.sh quintora-bench quintora-midi-bench quintora-practice-bench >/dev/null
build/quintora-bench --benchmark_min_time=0.01
build/quintora-midi-bench --benchmark_min_time=0.01
build/quintora-practice-bench --benchmark_min_time=0.01
