#!/usr/bin/env bash
# Runs each benchmark once, briefly, so that the benchmark program keeps
# building and working. No figure is judged here: the speed is measured by
# hand (see bench/README.md), not on a shared CI machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
bench="$root/build/quintora-bench"
if [[ ! -x "$bench" ]]; then
    echo "quintora-bench not built (Google Benchmark missing?): skipped"
    exit 0
fi
"$bench" --benchmark_min_time=0.01
