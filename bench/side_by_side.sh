#!/usr/bin/env bash
# bench/side_by_side.sh [SECONDS [ROUNDS [WxH]]] -- what the running saver
# costs, beside what the same drawing costs at the least an X11 program can
# do (limit_loop: the picture on the server, one CopyArea and one fill a
# tick), a bare SDL2 loop (bare_loop) and, where installed, xscreensaver's
# qix at the same 20 frames a second (qix -root -delay 50000), all on one X
# server of its own (Xvfb).
#
# The programs take turns, round after round, each for SECONDS (12) of
# steady running after a second to start; ROUNDS (3) of them at WxH
# (1920x1080).  For each program it prints the medians over the rounds of:
# its CPU time per wall second (every thread, from /proc/PID/task/*/schedstat),
# the X server's CPU time per wall second meanwhile, and its peak resident
# size.  Needs a build with the benchmarks (build/bench/bare_loop, limit_loop).
# BEFORE=path/to/another/zembrast runs that build too, as "before", to
# compare two builds of the saver in the same run.  With their bounce sound
# the savers play it on a PulseAudio server of the script's own (a null
# sink; SDL's dummy driver where pulseaudio is not installed, or the driver
# SDL_AUDIODRIVER names); SOUND=0 runs them without it, the drawing alone,
# as bare_loop does.
# COMPOSITOR=sway runs them on Wayland instead: a headless sway of its own
# (as a throw-away user when run as root: sway refuses root), the saver
# beside a bare wl_shm client doing the same drawing (build/bench/bare_wayland),
# the compositor's CPU in the server's column.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
rounds=${2:-3}
size=${3:-1920x1080}
build=${BUILD:-build}
saver="$build/zembrast"
bare="$build/bench/bare_loop"
limit="$build/bench/limit_loop"
qix=/usr/libexec/xscreensaver/qix
wayland=0
[ "${COMPOSITOR:-}" = sway ] && { wayland=1; bare="$build/bench/bare_wayland"; limit=/nonexistent; qix=/nonexistent; }
server=Xvfb
[ "$wayland" = 1 ] && server=sway

. bench/common.sh
built "$saver" "$bare"
needs "$server"

as=()  # what runs the programs: as the throw-away user, under sway as root
saver_env
if [ "${SOUND:-1}" != 0 ] && [ -z "${SDL_AUDIODRIVER:-}" ] && command -v pulseaudio >/dev/null; then
    start_sound_server
else
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi
if [ "${SOUND:-1}" = 0 ]; then
    printf '[ScreenSaver.ZEMBRAST]\nSound=0\n' > "$ZEMBRAST_WINDIR/control.ini"
fi
if [ "$wayland" = 1 ]; then
    if [ "$(id -u)" = 0 ]; then
        id zembrast-host >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin zembrast-host
        as=(setpriv --reuid="$(id -u zembrast-host)" --regid="$(id -g zembrast-host)" --clear-groups --)
        chown -R zembrast-host "$work"
    fi
    printf 'xwayland disable\noutput HEADLESS-1 resolution %s\n' "$size" > "$work/sway.config"
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${as[@]}" sway -c "$work/sway.config" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do [ -S "$work/wayland-1" ] && break; sleep 0.1; done
    export WAYLAND_DISPLAY=wayland-1
    unset DISPLAY
else
    start_xvfb "$size"
fi

# CPU nanoseconds of every thread a process has run so far.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }

measure() {  # name command...
    local name=$1
    shift
    "${as[@]}" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 1
    local p0 x0 t0 p1 x1 t1
    p0=$(cpu_ns "$pid"); x0=$(cpu_ns "$xpid"); t0=$(date +%s%N)
    sleep "$seconds"
    p1=$(cpu_ns "$pid"); x1=$(cpu_ns "$xpid"); t1=$(date +%s%N)
    local rss
    rss=$(awk '/VmHWM/ { print $2 }' /proc/"$pid"/status)
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v n="$name" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) -v r="$rss" \
        'BEGIN { printf "%s %.3f %.3f %.1f\n", n, p / 1e6 / (t / 1e9), x / 1e6 / (t / 1e9), r / 1024 }' >> "$work/samples"
}

for round in $(seq "$rounds"); do
    [ -n "${BEFORE:-}" ] && measure before "$BEFORE" /s
    measure saver "$saver" /s
    [ -x "$limit" ] && measure limit_loop "$limit" "$PWD/saver/resources/krelvanor.bmp"
    measure "${bare##*/}" "$bare" "$PWD/saver/resources/krelvanor.bmp"
    [ -x "$qix" ] && measure qix "$qix" -root -delay 50000
    echo "round $round of $rounds done" >&2
done

echo "$size, $rounds rounds of $seconds s, medians:"
printf '%-10s %14s %16s %14s\n' program "CPU ms/s" "$server ms/s" "peak RSS MB"
for name in before saver limit_loop bare_loop bare_wayland qix; do
    grep -q "^$name " "$work/samples" || continue
    median() { grep "^$name " "$work/samples" | awk -v c="$1" '{ print $c }' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    printf '%-10s %14.2f %16.2f %14.1f\n' "$name" "$(median 2)" "$(median 3)" "$(median 4)"
done
