#!/usr/bin/env bash
# bench/tick_instructions.sh [SECONDS [WxH]] -- the instructions of a drawn
# tick, everything the process does counted: the saver (without its sound)
# runs under callgrind on an Xvfb of its own; after 5 s of start the counts
# are zeroed, SECONDS (20) later dumped, and divided by the ticks drawn
# meanwhile (the requests that put a step on the screen: a CopyArea of the
# picture, or the ShmPutImage of the rectangle a step changed).  The lock's
# look at its hold, once a second, is among them.  BEFORE=other/zembrast
# counts that build too.  Needs valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
size=${2:-1920x1080}
build=${BUILD:-build}
saver="$build/zembrast"

. bench/common.sh
built "$saver"
needs valgrind callgrind_annotate callgrind_control Xvfb
saver_env
printf '[ScreenSaver.ZEMBRAST]\nSound=0\n' > "$ZEMBRAST_WINDIR/control.ini"
start_xvfb "$size"

count() {  # name binary
    valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" "$2" /s >/dev/null 2>&1 &
    local pid=$!
    sleep 5
    callgrind_control -z "$pid" >/dev/null 2>&1
    sleep "$seconds"
    callgrind_control --dump=steady "$pid" >/dev/null 2>&1
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    callgrind_annotate --inclusive=yes "$work/$1.out.1" 2>/dev/null | awk -v n="$1" '
        /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        /=> .*(xcb_copy_area|xcb_shm_put_image) / { c = $NF; gsub("[(x)]", "", c); gsub(",", "", c); ticks += c }
        END { if (ticks > 0) printf "%-8s %10d instructions a tick, %d ticks\n", n, total / ticks, ticks
              else print n ": no tick counted" }'
}

echo "$size, $seconds s of a running saver under callgrind:"
[ -n "${BEFORE:-}" ] && count before "$BEFORE"
count saver "$saver"
