#!/usr/bin/env bash
# The main job: install what is missing, build, and play a score.
#   bash tools/play.sh [SCORE]      (default: examples/ode_to_joy.qnt)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)"
exec "$root/build/quintora" "${1:-$root/examples/ode_to_joy.qnt}"
