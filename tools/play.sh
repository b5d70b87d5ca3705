#!/usr/bin/env bash
# The main job: install what building and playing need, build the player, and
# play a score.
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
cmake --build "$root/build" -j"${QUINTORA_JOBS:-$(nproc)}" --target quintora
exec "$root/build/quintora" "${1:-$root/examples/ode_to_joy.qnt}"
