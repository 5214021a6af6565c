#!/usr/bin/env bash
# The whole project built with clang under AddressSanitizer and UBSan (leaks checked) in a
# build folder of its own, every test run there, then each fuzz target for a short while.
# Any sanitizer report fails the run: UB aborts, a leak makes the process exit non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
fuzz_seconds=${2:-10}
jobs=${3:-$(nproc)}
supp=$PWD/tests/sanitizers

# clang 14 cannot emit the function-type check for coroutines ("Cannot represent a difference
# across sections"), so that one check of UBSan is left out.
sanitize="-fsanitize=address,undefined -fno-sanitize=function -fno-omit-frame-pointer"
sanitize+=" -fno-sanitize-recover=undefined"
# The suppression files name third-party code only; see the comments in them.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

# Benchmarks are not tests, so they are left out of this build.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DSENVIX_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs"

# Left out here, and run by `make test` only: the Windows layer is cross-built with MinGW
# and run under Wine (no sanitizer reaches it), and the .deb check packages the build,
# which means nothing for an instrumented one.
(cd "$dir" && ctest --output-on-failure -j "$jobs" -LE '^(win32|package)$')

cmake -S tests/fuzz -B "$dir/fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir/fuzz" -j "$jobs"
bash scripts/run-fuzz.sh "$dir/fuzz" "$fuzz_seconds"
