# Sourced by run.sh and test.sh: installs the Debian packages a script needs
# when they are missing, quietly, and says so only when it cannot.
ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "zembrast: missing packages: ${missing[*]} (install them, or run as root)" >&2
            return 1
        fi
    fi
    local log
    log=$(mktemp)
    if ! { "${sudo[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "zembrast: could not install: ${missing[*]}" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

# What building and running the program needs.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libpulse-dev libx11-dev libx11-xcb-dev libxrandr-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-shape0-dev libxcb-xkb-dev libxkbcommon-x11-dev libwayland-dev wayland-protocols libxkbcommon-dev libpng-dev libfreetype-dev fonts-liberation2 fonts-dejavu-core)
# And what the tests and benchmarks need besides.
TEST_PACKAGES=(googletest pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick procps
               xscreensaver xautolock xss-lock dpkg-dev groff-base i3lock xsecurelock
               xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-xkb-utils xkb-data
               sway weston xwayland wtype grim foot swayidle desktop-file-utils lintian picom
               dbus python3-gi gdb)
# And what the web build and its browser tests need.
WEB_PACKAGES=(emscripten chromium)
# And what the fuzzers need.
FUZZ_PACKAGES=(clang libclang-rt-dev)
