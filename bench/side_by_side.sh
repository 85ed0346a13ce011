#!/usr/bin/env bash
# bench/side_by_side.sh [SECONDS [ROUNDS [WxH]]] -- what the running saver
# costs, beside what the same drawing costs at the least an X11 program can
# do (limit_loop: the picture on the server, one CopyArea and one fill a
# tick), a bare SDL2 loop (bare_loop) and, where installed, xscreensaver's
# qix at the same 20 frames a second (qix -root -delay 50000), all on one X
# server of its own (Xvfb).
#
# The programs take turns, round after round, each for SECONDS (12) of
# steady running after WARMUP seconds (1) to start; ROUNDS (3) of them at
# WxH (1920x1080), each round in the order of the one before turned by
# one.  The saver runs twice: with its settings' defaults ("saver") and
# protected by a password ("locked", its lock held).  Each
# program is its whole process tree (the pid started and its descendants,
# see bench/common.sh).  For each it prints the medians over the rounds of:
# its CPU time per wall second (every thread of every process, from
# /proc/PID/task/*/schedstat), the X server's CPU time per wall second
# meanwhile, its processes, the sum of their peak resident sizes, and their
# proportional resident size at the end (shared pages counted once), and
# its context switches a second and the server's (mostly wake-ups, of
# what the two cost most at 20 frames a second); then
# the saver's CPU and its server's over the yardstick's (limit_loop, or
# bare_wayland on Wayland), the median of each round's ratio.  Needs
# a build with the benchmarks (build/bench/bare_loop, limit_loop).
# BEFORE=path/to/another/zembrast runs that build too, as "before", to
# compare two builds of the saver in the same run.  With their bounce sound
# the savers play it on a PulseAudio server of the script's own (a null
# sink; SDL's dummy driver where pulseaudio is not installed, or the driver
# SDL_AUDIODRIVER names); SOUND=0 runs them without it, the drawing alone,
# as bare_loop does.
# COMPOSITOR=sway runs them on Wayland instead: a headless sway of its own
# (as a throw-away user when run as root: sway refuses root; the programs
# and their sound server too), the saver
# beside a bare wl_shm client doing the same drawing (build/bench/bare_wayland),
# the compositor's CPU in the server's column; OUTPUTS=N (1) gives sway N
# outputs of WxH side by side, each of which the saver covers (the picture
# on one, the others black), as bare_wayland does.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
warmup=${WARMUP:-1}
outputs=${OUTPUTS:-1}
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
# Under sway as root the programs run as a throw-away user (sway refuses
# root), and so does their sound server: PulseAudio answers its own user
# alone, and a saver it refused would load libpulse and SDL's audio instead.
if [ "$wayland" = 1 ] && [ "$(id -u)" = 0 ]; then
    id zembrast-host >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin zembrast-host
    as=(setpriv --reuid="$(id -u zembrast-host)" --regid="$(id -g zembrast-host)" --clear-groups --)
    mkdir -p "$work/pulse"
    chown -R zembrast-host "$work"
fi
if [ "${SOUND:-1}" != 0 ] && [ -z "${SDL_AUDIODRIVER:-}" ] && command -v pulseaudio >/dev/null; then
    start_sound_server
else
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi
if [ "${SOUND:-1}" = 0 ]; then
    printf '[ScreenSaver.ZEMBRAST]\nSound=0\n' > "$ZEMBRAST_WINDIR/control.ini"
fi
mkdir -p "$work/locked"
printf '[ScreenSaver]\nPassword=Q@U\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\nSound=%s\n' "${SOUND:-1}" > "$work/locked/control.ini"
if [ "$wayland" = 1 ]; then
    [ "$(id -u)" = 0 ] && chown -R zembrast-host "$work"
    echo 'xwayland disable' > "$work/sway.config"
    for i in $(seq "$outputs"); do
        echo "output HEADLESS-$i resolution $size position $(((i - 1) * ${size%x*})) 0" >> "$work/sway.config"
    done
    WLR_HEADLESS_OUTPUTS=$outputs WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${as[@]}" sway -c "$work/sway.config" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do [ -S "$work/wayland-1" ] && break; sleep 0.1; done
    export WAYLAND_DISPLAY=wayland-1
    unset DISPLAY
else
    start_xvfb "$size"
fi

measure() {  # name command...
    local name=$1
    shift
    "${as[@]}" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$warmup"
    local t0 t1
    tree_reading "$pid" > "$work/p0"; tree_reading "$xpid" > "$work/x0"; t0=$(date +%s%N)
    sleep "$seconds"
    tree_reading "$pid" > "$work/p1"; tree_reading "$xpid" > "$work/x1"; t1=$(date +%s%N)
    end_tree "$pid"
    # name, CPU ms/s, the server's ms/s, processes, peak RSS MB, PSS MB,
    # round, its context switches a second, the server's
    echo "$name $(tree_spent "$work/p0" "$work/p1") $(tree_spent "$work/x0" "$work/x1") $(tree_size "$work/p1")" |
        awk -v t=$((t1 - t0)) -v r="$round" \
            '{ w = t / 1e9; printf "%s %.3f %.3f %d %.1f %.1f %d %.1f %.1f\n", $1, $2 / 1e6 / w, $4 / 1e6 / w, $6, $8 / 1024, $9 / 1024, r, $3 / w, $5 / w }' \
        >> "$work/samples"
}

programs=()
[ -n "${BEFORE:-}" ] && programs+=(before)
programs+=(saver locked)
[ -x "$limit" ] && programs+=(limit_loop)
programs+=("${bare##*/}")
[ -x "$qix" ] && programs+=(qix)
run() {
    case $1 in
        before) measure before "$BEFORE" /s ;;
        saver) measure saver "$saver" /s ;;
        locked) measure locked env ZEMBRAST_WINDIR="$work/locked" "$saver" /s ;;
        limit_loop) measure limit_loop "$limit" "$PWD/saver/resources/krelvanor.bmp" ;;
        qix) measure qix "$qix" -root -delay 50000 ;;
        *) measure "$1" "$bare" "$PWD/saver/resources/krelvanor.bmp" ;;
    esac
}

# Each round starts one program further on, so that none is always the
# first after the heaviest (bare_loop), or always beside the same one.
for round in $(seq "$rounds"); do
    for i in $(seq 0 $((${#programs[@]} - 1))); do
        run "${programs[$(((i + round - 1) % ${#programs[@]}))]}"
    done
    echo "round $round of $rounds done" >&2
done

# SAMPLES=FILE keeps every round's figures (as in measure) for a closer look.
[ -n "${SAMPLES:-}" ] && cp "$work/samples" "$SAMPLES"
echo "$size, $rounds rounds of $seconds s, medians:"
printf '%-12s %10s %12s %10s %12s %8s %10s %10s\n' program "CPU ms/s" "$server ms/s" processes "peak RSS MB" "PSS MB" "switches/s" "$server's"
for name in before saver locked limit_loop bare_loop bare_wayland qix; do
    grep -q "^$name " "$work/samples" || continue
    median() { grep "^$name " "$work/samples" | awk -v c="$1" '{ print $c }' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    printf '%-12s %10.2f %12.2f %10d %12.1f %8.1f %10.1f %10.1f\n' "$name" "$(median 2)" "$(median 3)" "$(median 4)" "$(median 5)" \
        "$(median 6)" "$(median 8)" "$(median 9)"
done

# Each round's saver beside the yardstick of the same round (the two ran
# seconds apart, so a change of the machine's load meanwhile moves both).
yardstick=limit_loop
[ "$wayland" = 1 ] && yardstick=bare_wayland
for name in before saver locked; do
    grep -q "^$name " "$work/samples" || continue
    awk -v n="$name" -v y="$yardstick" '
        $1 == y { cpu[$7] = $2; srv[$7] = $3 }
        $1 == n { c[$7] = $2; s[$7] = $3 }
        END { for (r in c) if (cpu[r] > 0 && srv[r] > 0) print c[r] / cpu[r], s[r] / srv[r] }' "$work/samples" > "$work/ratios"
    median() { awk -v c="$1" '{ print $c }' "$work/ratios" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    printf '%s / %s, medians of the rounds: CPU %.2fx, %s %.2fx\n' "$name" "$yardstick" "$(median 1)" "$server" "$(median 2)"
done
