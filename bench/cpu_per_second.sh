#!/usr/bin/env bash
# bench/cpu_per_second.sh SECONDS COMMAND [ARGS...]
# Runs the command for SECONDS of wall time and prints the CPU time it
# spent (user + system, in milliseconds) per wall second, and its largest
# resident size.  For comparing the saver with other programs on the same
# display, such as an X11 screen-saver hack at the same frame rate.
set -euo pipefail
seconds=$1
shift
"$@" &
pid=$!
sleep 1  # past the start-up
read -r -a start < "/proc/$pid/stat"
t0=$(date +%s%N)
sleep "$seconds"
read -r -a stop < "/proc/$pid/stat"
t1=$(date +%s%N)
rss=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
ticks=$(( (stop[13] + stop[14]) - (start[13] + start[14]) ))
wall_ms=$(( (t1 - t0) / 1000000 ))
awk -v t="$ticks" -v hz="$hz" -v w="$wall_ms" -v rss="$rss" -v cmd="$*" \
    'BEGIN { printf "%s: %.1f ms CPU per second, %d MB peak resident\n", cmd, t * 1000 / hz / (w / 1000), rss / 1024 }'
