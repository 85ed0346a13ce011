#!/usr/bin/env bash
# ./run.sh [switch] -- builds what is missing and runs the Zembrast screen
# saver: ./run.sh /s runs the saver, ./run.sh /c opens its settings.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"

build=build
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DZEMBRAST_TESTS=OFF -DZEMBRAST_BENCH=OFF; } >"$log" 2>&1 ||
   ! cmake --build "$build" --target zembrast -j"$(nproc)" >"$log" 2>&1; then
    cat "$log" >&2
    echo "zembrast: the build failed" >&2
    exit 1
fi
exec "$build/zembrast" "$@"
