#!/usr/bin/env bash
# Checks the whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/install-deps.sh build test-build unit
jobs=${QUINTORA_JOBS:-$(nproc)}
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUINTORA_SANITIZE=ON -DQUINTORA_BENCH=OFF \
    -DQUINTORA_WERROR=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
