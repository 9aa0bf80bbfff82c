#!/bin/sh
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers, coverage for the fuzzer in every library they use) and runs
# each for a bounded time on a working copy of its seed corpus.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# Defaults: 60 seconds, every target (text_fuzz matrix_fuzz dyno_fuzz
# damper_fuzz manifest_fuzz library_fuzz stack_fuzz). Build folder: build-fuzz (FUZZ_BUILD_DIR to change it).
# New inputs found go to build-fuzz/corpus/<target>; crashes to
# build-fuzz/crashes/<target>. Exit status 1 when a target found a crash.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"text_fuzz matrix_fuzz dyno_fuzz damper_fuzz manifest_fuzz library_fuzz stack_fuzz"}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DKELMODEX_BUILD_FUZZ=ON -DKELMODEX_BUILD_TESTS=OFF -DKELMODEX_BUILD_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -j"$jobs"

# matio allocates what a file's header claims; a size no allocator can give comes back as a
# failed allocation, which matio reports and the reader refuses, as in the shipped program.
# Allocations of the program's own code still meet libFuzzer's malloc limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
summary=""
for t in $targets; do
    work="$build/corpus/$t"
    crashes="$build/crashes/$t"
    mkdir -p "$work" "$crashes"
    echo "== $t: $seconds s"
    if ! "$build/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$root/fuzz/corpus/$t" \
        2>"$build/$t.log"; then
        status=1
        echo "   crash: see $build/$t.log and $crashes"
    fi
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|stat::new_units_added)' \
        "$build/$t.log" || true
    tail -n 3 "$build/$t.log" | grep -E 'cov:|ft:' || true
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -n 1)
    summary="$summary$(printf '%-16s %12s executions' "$t" "${runs:-?}")
"
done
echo "== executions in $seconds s per target"
printf '%s' "$summary"
exit $status
