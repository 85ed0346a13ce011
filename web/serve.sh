#!/usr/bin/env bash
# web/serve.sh [PORT] -- builds the page and serves it on 127.0.0.1 (port
# 8080 unless told), printing its address; Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
web/build.sh build-web >/dev/null
exec node web/serve.js build-web/page "$port"
