#!/usr/bin/env bash
# Checks the four libFuzzer targets for a bounded time each (FUZZ_SECONDS, default 60).
#
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each for a bounded time, starting
# from the seed corpus in fuzz/corpus/. Any finding (crash, sanitizer report,
# broken check, hang or leak) fails the step; the input that found it is kept
# in build-fuzz/findings/ and printed in base64 below.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
bash tools/install-deps.sh build fuzz
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
jobs=${QUINTORA_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTORA_FUZZ=ON -DQUINTORA_TESTS=OFF \
    -DQUINTORA_BENCH=OFF >/dev/null
targets=(fuzz_compile fuzz_text fuzz_render fuzz_lsp)
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    # Work on a copy: what the run finds to be new stays out of the tree.
    work="$build/corpus-$name"
    rm -rf "$work"
    mkdir -p "$work"
    cp -r fuzz/corpus/"$name"/. "$work"/
    echo "-- $target for ${seconds}s"
    start=$SECONDS
    dict=fuzz/quintora.dict
    [[ -f fuzz/$name.dict ]] && dict=fuzz/$name.dict
    if ! "$build/$target" "$work" -dict="$dict" -max_total_time="$seconds" \
        -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" >"$build/$target.log" 2>&1; then
        status=1
        echo "FINDING in $target: last lines of its log:"
        tail -n 60 "$build/$target.log"
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE' "$build/$target.log" || true
    echo "   $((SECONDS - start))s"
done

if ((status != 0)); then
    for input in "$findings"/*; do
        [[ -e "$input" ]] || continue
        echo "finding $(basename "$input") (base64): $(base64 -w0 "$input")"
    done
    echo "fuzzing found a fault: add the input to fuzz/corpus/ and a unit test, then fix it"
    exit 1
fi
echo "fuzzing: no finding"
