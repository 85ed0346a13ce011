#!/usr/bin/env bash
# bench/tick_instructions.sh [SECONDS [WxH]] -- the instructions of a drawn
# tick: the saver (without its sound) runs under callgrind for SECONDS (30)
# on an Xvfb of its own, counting only inside GetMessage and
# DispatchMessage (the wait, the events, the timer's message, MoveImage and
# the present, and the lock's check of its hold once a second), and the
# count is divided by the ticks (MoveImage's calls).  BEFORE=other/zembrast
# counts that build too.  Needs valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
size=${2:-1920x1080}
build=${BUILD:-build}
saver="$build/zembrast"
[ -x "$saver" ] || { echo "tick_instructions.sh: no $saver (cmake --build $build)" >&2; exit 2; }
for p in valgrind callgrind_annotate Xvfb; do
    command -v "$p" >/dev/null || { echo "tick_instructions.sh: $p is not installed" >&2; exit 2; }
done

. bench/own_xvfb.sh
export ZEMBRAST_WINDIR="$work/windows" XDG_RUNTIME_DIR="$work"
unset XSCREENSAVER_WINDOW ZEMBRAST_BACKEND ZEMBRAST_SCRIPT ZEMBRAST_TRACE WAYLAND_DISPLAY ZEMBRAST_DETACH
mkdir -p "$ZEMBRAST_WINDIR"
printf '[ScreenSaver.ZEMBRAST]\nSound=0\n' > "$ZEMBRAST_WINDIR/control.ini"
start_xvfb "$size"

count() {  # name binary
    local out="$work/$1.out"
    timeout -s TERM "$seconds" valgrind --tool=callgrind --collect-atstart=no --toggle-collect='GetMessage*' \
        --toggle-collect='DispatchMessage*' --callgrind-out-file="$out" "$2" /s >/dev/null 2>&1 || true
    callgrind_annotate --inclusive=yes "$out" 2>/dev/null | awk -v n="$1" '
        /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        /=> .*MoveImage\(/ { c = $NF; gsub("[(x)]", "", c); gsub(",", "", c); ticks = c }
        END { if (ticks > 0) printf "%-8s %10d instructions a tick, %d ticks\n", n, total / ticks, ticks
              else print n ": no tick counted" }'
}

echo "$size, $seconds s under callgrind:"
[ -n "${BEFORE:-}" ] && count before "$BEFORE"
count saver "$saver"
