# bench/common.sh -- sourced by the benchmark scripts: what they need
# (built and needs end the script with 2 and a line where something is
# missing), a work folder of their own ($work, removed at exit, with the
# server $xpid), saver_env, which gives the saver a Windows folder there
# and clears what would run it otherwise, start_xvfb WxH, which starts an
# Xvfb of that size and exports its DISPLAY, and start_sound_server, which
# starts a PulseAudio server with a null sink ($spid) and points the
# programs at it.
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
    HOME="$work" pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no -n \
        -L module-null-sink -L module-native-protocol-unix >/dev/null 2>&1 &
    spid=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl info >/dev/null 2>&1 || { echo "$me: the sound server did not come up" >&2; exit 2; }
}
