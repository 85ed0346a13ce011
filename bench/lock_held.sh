#!/usr/bin/env bash
# bench/lock_held.sh [ROUNDS [WxH]] -- how long the protected saver takes
# from exec to its lock held (the keyboard and the pointer both grabbed, as
# another client of the X server finds by asking for them: lock_probe),
# beside i3lock and xsecurelock, the same way, on an Xvfb of its own; in
# turns, ROUNDS (20) starts each at WxH (1920x1080), each ended with
# SIGTERM (every process of it gone, the grabs free again) before the next.
# A locker not installed is left out with a line.  Prints the medians and
# the quartiles, in ms.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
size=${2:-1920x1080}
build=${BUILD:-build}
saver="$build/zembrast"
probe="$build/bench/lock_probe"

. bench/common.sh
built "$saver" "$probe"
needs Xvfb
saver_env
export SDL_AUDIODRIVER=dummy
printf '[ScreenSaver]\nPassword=Q@U\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n' > "$ZEMBRAST_WINDIR/control.ini"
start_xvfb "$size"

lockers=(saver)
for l in i3lock xsecurelock; do
    if command -v "$l" >/dev/null; then lockers+=("$l"); else echo "$me: $l is not installed: left out" >&2; fi
done

start() {  # name command...
    local name=$1
    shift
    # (to a file: what a locker leaves behind must not hold up a pipe)
    "$probe" "$@" > "$work/us" || { echo "$me: $name did not lock" >&2; exit 2; }
    echo "$name $(cat "$work/us")" >> "$work/samples"
}

for _ in $(seq "$rounds"); do
    for l in "${lockers[@]}"; do
        case $l in
            saver) start saver "$saver" /s
                   # every process of it gone before the next
                   for _ in $(seq 300); do [ -z "$(saver_pids "$saver")" ] && break; sleep 0.01; done ;;
            i3lock) start i3lock i3lock -n ;;
            # its blank saver and no composite overlay of its own to wait for
            xsecurelock) start xsecurelock env XSECURELOCK_SAVER=saver_blank xsecurelock ;;
        esac
    done
done

echo "$size, $rounds starts each, exec to the lock held (ms): median, quartiles"
for name in "${lockers[@]}"; do
    grep "^$name " "$work/samples" | awk '{ print $2 }' | sort -n |
        awk -v n="$name" '{ v[NR] = $1 } END { q = int((NR + 3) / 4); m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                                                printf "%-12s %7.1f   %.1f-%.1f\n", n, m / 1000, v[q] / 1000, v[NR + 1 - q] / 1000 }'
done
