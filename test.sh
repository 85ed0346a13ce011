#!/usr/bin/env bash
# ./test.sh -- installs what is missing, builds, and runs every test twice:
# in the normal build and in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; builds the web page with emscripten, runs its
# tests under node and the page in Chromium (among the normal build's
# tests); then builds the fuzzers with Clang and runs each for a fixed
# number of runs, and the program with Clang's C++ beside GCC's C, as a
# packager might.  The tests carry labels by what they need
# (tests/labels.cmake): those that need no display run first, in seconds.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}"

jobs=$(nproc)
# The page first: the normal build's browser test shows it in Chromium.
web/build.sh build-web
ctest --test-dir build-web --output-on-failure -j"$jobs"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRAST_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" -L '^(unit|headless)$'
ctest --test-dir build --output-on-failure -j"$jobs" -LE '^(unit|headless)$'

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEMBRAST_SANITIZE=ON -DZEMBRAST_BENCH=OFF -DZEMBRAST_WERROR=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The fuzzers: Clang's libFuzzer with ASan and UBSan, which also keeps the
# code free of Clang's warnings.  fuzz/run.sh runs them for longer.
if ensure_packages "${FUZZ_PACKAGES[@]}"; then
    cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRAST_FUZZ=ON \
          -DZEMBRAST_TESTS=OFF -DZEMBRAST_BENCH=OFF -DZEMBRAST_WERROR=ON
    cmake --build build-fuzz -j"$jobs"
    fuzz/run.sh --runs 20000
    # Each compiler's objects for the link-time optimizer are its own: this
    # build links only where the C code is left out of it.
    cmake -S . -B build-mixed -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=clang++ \
          -DZEMBRAST_TESTS=OFF -DZEMBRAST_BENCH=OFF -DZEMBRAST_WERROR=ON
    cmake --build build-mixed -j"$jobs" --target zembrast
else
    echo "test.sh: Clang and its fuzzer runtime could not be installed: the fuzzers and the build with Clang's C++ do not run" >&2
fi
