#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice (a normal
# build and an AddressSanitizer + UndefinedBehaviorSanitizer build), then the
# further checks in tools/ci/steps/ in order.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUINTORA_SANITIZE=ON -DQUINTORA_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

for step in tools/ci/steps/*.sh; do
    [[ -e "$step" ]] || continue
    echo "== $step"
    bash "$step"
done
echo "all checks passed"
