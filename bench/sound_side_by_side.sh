#!/usr/bin/env bash
# bench/sound_side_by_side.sh [SECONDS [ROUNDS [WxH]]] -- what the bounce
# sound costs the running saver, on a PulseAudio server of its own (a null
# sink, which plays in real time) and one Xvfb, in turns, round after round,
# each for SECONDS (10) of steady running after WARMUP seconds (5: past the
# first bounce, which loads the sound's libraries and connects); ROUNDS
# (5) of them at WxH (1920x1080):
#   server     the saver with its defaults: the server plays the bounce from
#              its cache of samples
#   sdl        the saver through SDL's audio to the same server
#              (SDL_AUDIODRIVER=pulseaudio): a stream opened for each bounce
#              and closed once it has played out, as before the server's cache
#   sdl_dummy  SDL's dummy driver, which plays to no server
#   silent     the saver with Sound=0
#   limit_loop the least an X11 program can do to show the same
# For each, the medians over the rounds of: its CPU time a wall second (every
# thread, /proc/PID/task/*/schedstat), the sound server's meanwhile, the X
# server's, its context switches a second (every thread), the most threads
# it had, and its peak resident size.  Needs pulseaudio (Debian's package)
# and a build with the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
rounds=${2:-5}
size=${3:-1920x1080}
warmup=${WARMUP:-5}
build=${BUILD:-build}
saver="$build/zembrast"
limit="$build/bench/limit_loop"

. bench/common.sh
built "$saver" "$limit"
needs Xvfb pulseaudio pactl

saver_env
unset SDL_AUDIODRIVER
mkdir -p "$work/silent"
printf '[ScreenSaver.ZEMBRAST]\nSound=0\n' > "$work/silent/control.ini"
start_sound_server
start_xvfb "$size"

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { print s + 0 }'; }

measure() {  # name command...
    local name=$1
    shift
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$warmup"
    local p0 s0 x0 c0 t0 p1 s1 x1 c1 t1 most=0 n
    p0=$(cpu_ns "$pid"); s0=$(cpu_ns "$spid"); x0=$(cpu_ns "$xpid"); c0=$(switches "$pid"); t0=$(date +%s%N)
    for _ in $(seq $((seconds * 10))); do
        n=$(ls /proc/"$pid"/task 2>/dev/null | wc -l)
        [ "$n" -gt "$most" ] && most=$n
        sleep 0.1
    done
    p1=$(cpu_ns "$pid"); s1=$(cpu_ns "$spid"); x1=$(cpu_ns "$xpid"); c1=$(switches "$pid"); t1=$(date +%s%N)
    local rss
    rss=$(awk '/VmHWM/ { print $2 }' /proc/"$pid"/status)
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v n="$name" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v c=$((c1 - c0)) -v t=$((t1 - t0)) \
        -v m="$most" -v r="$rss" \
        'BEGIN { w = t / 1e9; printf "%s %.3f %.3f %.3f %.1f %d %.1f\n", n, p / 1e6 / w, s / 1e6 / w, x / 1e6 / w, c / w, m, r / 1024 }' \
        >> "$work/samples"
}

for round in $(seq "$rounds"); do
    measure server "$saver" /s
    measure sdl env SDL_AUDIODRIVER=pulseaudio "$saver" /s
    measure sdl_dummy env SDL_AUDIODRIVER=dummy "$saver" /s
    measure silent env ZEMBRAST_WINDIR="$work/silent" "$saver" /s
    measure limit_loop "$limit" "$PWD/saver/resources/krelvanor.bmp"
    echo "round $round of $rounds done" >&2
done

echo "$size, $rounds rounds of $seconds s, medians:"
printf '%-10s %9s %14s %10s %12s %8s %9s\n' program "CPU ms/s" "pulseaudio ms/s" "Xvfb ms/s" "switches/s" threads "RSS MB"
for name in server sdl sdl_dummy silent limit_loop; do
    median() { grep "^$name " "$work/samples" | awk -v c="$1" '{ print $c }' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    printf '%-10s %9.2f %14.2f %10.2f %12.1f %8d %9.1f\n' "$name" "$(median 2)" "$(median 3)" "$(median 4)" "$(median 5)" "$(median 6)" "$(median 7)"
done
