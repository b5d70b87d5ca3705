#!/usr/bin/env bash
# The Linux build in build/ that the steps share: installs what it needs,
# configures it with its tests and benchmark (RelWithDebInfo) unless it
# already is, and builds the given targets (every one when none is given).
#   bash tools/ci/native-build.sh [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash tools/install-deps.sh build test-build
build=build
settings=(CMAKE_BUILD_TYPE:STRING=RelWithDebInfo QUINTORA_TESTS:BOOL=ON QUINTORA_BENCH:BOOL=ON
    QUINTORA_WERROR:BOOL=ON)
configured=1
for setting in "${settings[@]}"; do
    grep -qx "$setting" "$build/CMakeCache.txt" 2>/dev/null || configured=0
done
if ((configured == 0)); then
    cmake -S . -B "$build" "${settings[@]/#/-D}" >/dev/null
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" -j"${QUINTORA_JOBS:-$(nproc)}" "${targets[@]}"
