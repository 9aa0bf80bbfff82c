#!/usr/bin/env bash
# Installs what is missing, builds kelmodex with its tests and runs them all.
#   scripts/test.sh             the build users get: Release, as scripts/run.sh and the
#                               Debian package build it (link-time optimisation, GCC's
#                               one-definition checks as errors; the flags are set in the
#                               top CMakeLists.txt), in build-release/ with the tests and
#                               benchmarks; the package test packs this build
#   scripts/test.sh --sanitize  clang build under AddressSanitizer and
#                               UndefinedBehaviorSanitizer (float-cast-overflow
#                               included), every test run with it
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
  # The only suppression: fontconfig's own cache, reached through Qt's font database.
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # The test binaries run at build time to list their tests: the options above apply there too.
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1 -g $flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DKELMODEX_BUILD_TESTS=ON -DKELMODEX_BUILD_BENCH=OFF -DKELMODEX_E2E_TESTS=OFF >/dev/null
else
  build=build-release
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELMODEX_BUILD_TESTS=ON \
    -DKELMODEX_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
