#!/usr/bin/env bash
# web/build.sh [DIR] -- builds the page with Debian's emscripten, into DIR
# (build-web) /page: index.html, start.js, zembrast.js and zembrast.wasm, and
# help.html with the help files and README that the page links to.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ensure_packages "${WEB_PACKAGES[@]}"
dir=${1:-build-web}
# Debian's emscripten runs its JavaScript optimizer with Debian's node
# modules; its cache of system libraries is the package's, as it is.
export NODE_PATH=/usr/share/nodejs
log=$(mktemp)
if ! emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZEMBRAST_TESTS=ON -DZEMBRAST_WERROR=ON >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
fi
rm -f "$log"
cmake --build "$dir" -j"$(nproc)"
