#!/usr/bin/env bash
# bench/tick_instructions.sh [SECONDS [WxH]] -- the instructions of a drawn
# tick, everything its processes do counted: the saver (without its sound)
# runs under callgrind on an Xvfb of its own, every process it starts
# followed; after 5 s of start the counts of each are zeroed, SECONDS (20)
# later dumped, and their sum divided by the ticks drawn meanwhile (the
# requests that put a step on the screen: a CopyArea of the picture, or the
# ShmPutImage of the rectangle a step changed).  The lock's look at its
# hold, once a second, is among them.  LOCK=1 runs the saver protected by a
# password; BEFORE=other/zembrast counts that build too.  Needs valgrind.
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
if [ "${LOCK:-0}" = 1 ]; then
    printf '[ScreenSaver]\nPassword=Q@U\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\nSound=0\n' > "$ZEMBRAST_WINDIR/control.ini"
else
    printf '[ScreenSaver.ZEMBRAST]\nSound=0\n' > "$ZEMBRAST_WINDIR/control.ini"
fi
start_xvfb "$size"

count() {  # name binary
    valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$work/$1.%p.out" "$2" /s >/dev/null 2>&1 &
    local pid=$! p
    sleep 5
    for p in $(tree_pids "$pid"); do callgrind_control -z "$p" >/dev/null 2>&1 || true; done
    sleep "$seconds"
    for p in $(tree_pids "$pid"); do callgrind_control --dump=steady "$p" >/dev/null 2>&1 || true; done
    end_tree "$pid"
    local dumps=("$work/$1".*.out.1)
    [ -e "${dumps[0]}" ] || { echo "$1: nothing dumped"; return; }
    for p in "${dumps[@]}"; do callgrind_annotate --inclusive=yes "$p" 2>/dev/null; done | awk -v n="$1" -v procs="${#dumps[@]}" '
        /PROGRAM TOTALS/ { gsub(",", "", $1); total += $1 }
        /=> .*(xcb_copy_area|xcb_shm_put_image) / { c = $NF; gsub("[(x)]", "", c); gsub(",", "", c); ticks += c }
        END { if (ticks > 0) printf "%-8s %10d instructions a tick, %d ticks, %d process(es)\n", n, total / ticks, ticks, procs
              else print n ": no tick counted" }'
}

echo "$size, $seconds s of a running saver under callgrind:"
[ -n "${BEFORE:-}" ] && count before "$BEFORE"
count saver "$saver"
