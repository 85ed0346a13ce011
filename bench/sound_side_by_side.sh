#!/usr/bin/env bash
# bench/sound_side_by_side.sh [SECONDS [ROUNDS [WxH]]] -- what the bounce
# sound costs the running saver, on a PulseAudio server of its own (a null
# sink, which plays in real time) and one Xvfb, in turns, round after round,
# each for SECONDS (10) of steady running after WARMUP seconds (5: past the
# first bounce, which connects and uploads the sample); ROUNDS
# (5) of them at WxH (1920x1080):
#   server     the saver with its defaults: the server plays the bounce from
#              its cache of samples
#   sdl        the saver through SDL's audio to the same server
#              (SDL_AUDIODRIVER=pulseaudio): a stream opened for each bounce
#              and closed once it has played out, as before the server's cache
#   sdl_dummy  SDL's dummy driver, which plays to no server
#   silent     the saver with Sound=0
#   limit_loop the least an X11 program can do to show the same
# BEFORE=path/to/another/zembrast runs that build too, with its defaults, as
# "before", to compare two builds' sound in the same run.
# Each program is its whole process tree (the pid started and its
# descendants, see bench/common.sh).  For each, the medians over the rounds
# of: its CPU time a wall second (every thread of every process,
# /proc/PID/task/*/schedstat), the sound server's meanwhile, the X server's,
# its context switches a second (every thread), the most threads it had (all
# its processes', looked at twice a second), its processes, and the sum of
# their peak resident sizes.  Needs pulseaudio (Debian's package)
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

measure() {  # name command...
    local name=$1
    shift
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$warmup"
    local t0 t1 most=0 n
    tree_reading "$pid" > "$work/p0"; tree_reading "$spid" > "$work/s0"; tree_reading "$xpid" > "$work/x0"; t0=$(date +%s%N)
    for _ in $(seq $((seconds * 2))); do
        n=$(tree_pids "$pid" | while read -r p; do ls /proc/"$p"/task 2>/dev/null; done | wc -l)
        [ "$n" -gt "$most" ] && most=$n
        sleep 0.5
    done
    tree_reading "$pid" > "$work/p1"; tree_reading "$spid" > "$work/s1"; tree_reading "$xpid" > "$work/x1"; t1=$(date +%s%N)
    end_tree "$pid"
    # name, CPU ms/s, the sound server's, the X server's, switches/s, threads, processes, peak RSS MB
    echo "$name $(tree_spent "$work/p0" "$work/p1") $(tree_spent "$work/s0" "$work/s1") $(tree_spent "$work/x0" "$work/x1") $(tree_size "$work/p1")" |
        awk -v t=$((t1 - t0)) -v m="$most" \
            '{ w = t / 1e9; printf "%s %.3f %.3f %.3f %.1f %d %d %.1f\n", $1, $2 / 1e6 / w, $4 / 1e6 / w, $6 / 1e6 / w, $3 / w, m, $8, $10 / 1024 }' \
        >> "$work/samples"
}

for round in $(seq "$rounds"); do
    [ -n "${BEFORE:-}" ] && measure before "$BEFORE" /s
    measure server "$saver" /s
    measure sdl env SDL_AUDIODRIVER=pulseaudio "$saver" /s
    measure sdl_dummy env SDL_AUDIODRIVER=dummy "$saver" /s
    measure silent env ZEMBRAST_WINDIR="$work/silent" "$saver" /s
    measure limit_loop "$limit" "$PWD/saver/resources/krelvanor.bmp"
    echo "round $round of $rounds done" >&2
done

echo "$size, $rounds rounds of $seconds s, medians:"
printf '%-10s %9s %14s %10s %12s %8s %10s %9s\n' program "CPU ms/s" "pulseaudio ms/s" "Xvfb ms/s" "switches/s" threads processes "RSS MB"
names="server sdl sdl_dummy silent limit_loop"
[ -n "${BEFORE:-}" ] && names="before $names"
for name in $names; do
    median() { grep "^$name " "$work/samples" | awk -v c="$1" '{ print $c }' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    printf '%-10s %9.2f %14.2f %10.2f %12.1f %8d %10d %9.1f\n' "$name" "$(median 2)" "$(median 3)" "$(median 4)" "$(median 5)" "$(median 6)" "$(median 7)" "$(median 8)"
done
