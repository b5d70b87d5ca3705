#!/usr/bin/env bash
# The main job: install what building and playing need, build the programs
# the README names, and play a score. QUINTORA_JOBS: build jobs (default: the
# machine's cores).
#   bash tools/play.sh [SCORE]      (default: examples/ode_to_joy.qnt)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh" build
# A build/ that is already there (the tests' build) is used as it is; a new
# one leaves out the tests and the benchmark, which need more packages.
if [[ ! -f $root/build/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTORA_TESTS=OFF \
        -DQUINTORA_BENCH=OFF >/dev/null
fi
cmake --build "$root/build" -j"${QUINTORA_JOBS:-$(nproc)}" \
    --target quintora quintora-export quintora-dump quintora-check quintora-lsp
exec "$root/build/quintora" "${1:-$root/examples/ode_to_joy.qnt}"
