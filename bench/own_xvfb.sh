# bench/own_xvfb.sh -- sourced by the benchmark scripts: a work folder of
# their own ($work, removed at exit, with the server $xpid), and
# start_xvfb WxH, which starts an Xvfb of that size and exports its DISPLAY.
work=$(mktemp -d)
xpid=""
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"
    unset WAYLAND_DISPLAY
}
