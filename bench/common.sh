# bench/common.sh -- sourced by the benchmark scripts: what they need
# (built and needs end the script with 2 and a line where something is
# missing), a work folder of their own ($work, removed at exit, with the
# server $xpid), saver_env, which gives the saver a Windows folder there
# and clears what would run it otherwise, start_xvfb WxH, which starts an
# Xvfb of that size and exports its DISPLAY, and start_sound_server, which
# starts a PulseAudio server with a null sink ($spid) and points the
# programs at it.  A program is measured as its whole process tree: the pid
# the script started and every descendant, found again at each reading
# (tree_pids), so a saver of one process and one of a holder and a drawing
# child are counted alike.
me=${0##*/}

built() {  # the build's programs the script runs
    local p
    for p; do
        [ -x "$p" ] || { echo "$me: no $p (cmake --build $build)" >&2; exit 2; }
    done
}

needs() {  # the installed programs it runs
    local p
    for p; do
        command -v "$p" >/dev/null || { echo "$me: $p is not installed" >&2; exit 2; }
    done
}

work=$(mktemp -d)
xpid=""
spid=""
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    [ -n "$spid" ] && kill "$spid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

saver_env() {  # control.ini in $ZEMBRAST_WINDIR; not hosted, headless, scripted, traced nor detached
    export ZEMBRAST_WINDIR="$work/windows" XDG_RUNTIME_DIR="$work"
    unset XSCREENSAVER_WINDOW ZEMBRAST_BACKEND ZEMBRAST_SCRIPT ZEMBRAST_TRACE ZEMBRAST_DETACH
    mkdir -p "$ZEMBRAST_WINDIR"
}

start_xvfb() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"
    unset WAYLAND_DISPLAY
}

start_sound_server() {
    mkdir -p "$work/pulse"
    export PULSE_RUNTIME_PATH="$work/pulse" PULSE_SERVER="unix:$work/pulse/native" PULSE_COOKIE="$work/pulse/cookie"
    # As the programs' user ($as, where the script runs them as another).
    HOME="$work" ${as[@]+"${as[@]}"} pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no -n \
        -L module-null-sink -L "module-native-protocol-unix socket=$work/pulse/native auth-cookie=$PULSE_COOKIE" \
        >/dev/null 2>&1 &
    spid=$!
    for _ in $(seq 100); do ${as[@]+"${as[@]}"} pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    ${as[@]+"${as[@]}"} pactl info >/dev/null 2>&1 || { echo "$me: the sound server did not come up" >&2; exit 2; }
}

tree_pids() {  # the process $1 and all its descendants, as they are now
    ps -A -o pid=,ppid= | awk -v root="$1" '
        { parent[$1] = $2 }
        END {
            keep[root] = 1
            do {
                more = 0
                for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; more = 1 }
            } while (more)
            for (p in keep) print p
        }'
}

# A reading of the tree of $1: one line "pid cpu_ns switches threads hwm_kb
# pss_kb" a process (every thread's CPU and context switches, its peak and
# its proportional resident size); a process gone meanwhile is left out.
tree_reading() {
    local p
    for p in $(tree_pids "$1"); do
        [ -d /proc/"$p" ] || continue
        awk -v p="$p" '
            FILENAME ~ /schedstat$/ { cpu += $1; next }
            FILENAME ~ /task\/[0-9]+\/status$/ && /ctxt_switches/ { sw += $2; next }
            FILENAME ~ /task\/[0-9]+\/status$/ && /^Pid:/ { threads++; next }
            FILENAME ~ /^\/proc\/[0-9]+\/status$/ && /^VmHWM/ { hwm = $2; next }
            FILENAME ~ /smaps_rollup$/ && /^Pss:/ { pss = $2; next }
            END { if (threads) printf "%s %d %d %d %d %d\n", p, cpu, sw, threads, hwm, pss }' \
            /proc/"$p"/task/*/schedstat /proc/"$p"/task/*/status /proc/"$p"/status /proc/"$p"/smaps_rollup 2>/dev/null
    done
}

# What a tree spent between two readings (files): "cpu_ns switches" summed
# over the processes of the second, each less what it had at the first (a
# process started meanwhile counts whole; one that ended meanwhile, from
# neither).
tree_spent() {
    awk 'NR == FNR { cpu[$1] = $2; sw[$1] = $3; next }
         { c += $2 - cpu[$1]; s += $3 - sw[$1] }
         END { printf "%d %d\n", c, s }' "$1" "$2"
}

# Of a reading: "processes threads hwm_kb pss_kb", summed over its processes
# (the sum of their peaks; shared pages once in the proportional figure).
tree_size() {
    awk '{ n++; t += $4; h += $5; s += $6 } END { printf "%d %d %d %d\n", n, t, h, s }' "$1"
}

end_tree() {  # ends the tree of $1 (a child of this shell): SIGTERM to $1, then whatever of it is left
    local pids p
    pids=$(tree_pids "$1")
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    for _ in $(seq 50); do
        local left=""
        for p in $pids; do [ -d /proc/"$p" ] && left="$left $p"; done
        [ -z "$left" ] && return 0
        sleep 0.05
    done
    for p in $pids; do [ -d /proc/"$p" ] && kill -KILL "$p" 2>/dev/null; done
    echo "$me: $1's processes outlived its end; killed" >&2
}

saver_pids() {  # the running processes of the saver $1: its programs (zembrast*) from its folder
    local dir p exe
    dir=$(cd "$(dirname "$1")" && pwd -P)
    for p in /proc/[0-9]*; do
        exe=$(readlink "$p/exe" 2>/dev/null) || continue
        case "$exe" in "$dir"/zembrast*) echo "${p#/proc/}" ;; esac
    done
}
