#!/usr/bin/env bash
# bench/first_frame.sh [ROUNDS [WxH]] -- how long the saver takes from exec
# to its screen up (the lock held and the first picture drawn, as the X
# server says with a round trip after it): ZEMBRAST_DETACH=1 makes the
# saver return just then.  On an Xvfb of its own; ROUNDS (20) starts, each
# ended with SIGTERM before the next; BEFORE=path/to/another/zembrast
# starts that build too, in turns with this one.  Prints the medians in ms.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
size=${2:-1920x1080}
build=${BUILD:-build}
saver="$build/zembrast"

. bench/common.sh
built "$saver"
needs Xvfb
saver_env
export SDL_AUDIODRIVER=dummy ZEMBRAST_DETACH=1
start_xvfb "$size"

start() {  # name binary
    local t0 t1
    t0=$(date +%s%N)
    "$2" /s >/dev/null 2>&1 || { echo "first_frame.sh: $2 /s did not come up" >&2; exit 2; }
    t1=$(date +%s%N)
    echo "$1 $(((t1 - t0) / 1000))" >> "$work/samples"
    # The detached saver holds the instance lock: ended before the next,
    # every process of it.
    local pids
    pids=$(saver_pids "$2")
    [ -n "$pids" ] && { kill -TERM $pids 2>/dev/null || true; }
    for _ in $(seq 300); do [ -z "$(saver_pids "$2")" ] && return 0; sleep 0.01; done
    echo "first_frame.sh: $2 did not end on SIGTERM" >&2
    exit 2
}

for _ in $(seq "$rounds"); do
    [ -n "${BEFORE:-}" ] && start before "$BEFORE"
    start saver "$saver"
done

echo "$size, $rounds starts each, exec to the screen up, median ms:"
for name in before saver; do
    grep -q "^$name " "$work/samples" || continue
    grep "^$name " "$work/samples" | awk '{ print $2 }' | sort -n |
        awk -v n="$name" '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%-8s %8.1f\n", n, m / 1000 }'
done
