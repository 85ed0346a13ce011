// The platform's settings for a run, from the environment: platform
// settings never travel on the module's command line, and nothing but this
// reads the environment.
//
//   ZEMBRAST_BACKEND   wayland, x11 or headless; by default wayland where
//                      WAYLAND_DISPLAY is set, else x11 (the X display)
//   ZEMBRAST_WINDIR    the Windows directory; $XDG_CONFIG_HOME/zembrast,
//                      else $HOME/.config/zembrast
//   ZEMBRAST_SCREEN    WxH of a headless screen or of the windowed desktop
//   ZEMBRAST_SCRIPT    input script of a headless run
//   ZEMBRAST_TRACE     file that receives the trace
//   ZEMBRAST_TRACE_LEVEL  calls (unset): the module's platform calls;
//                      route: also each event's way to its procedure
//   ZEMBRAST_SCALE     host pixels a platform pixel: 1, 2, 3 or auto
//   ZEMBRAST_FONT_DIR  a folder of fonts looked in before the system's
//   ZEMBRAST_DETACH    1: a saver run returns once its screen is up (locked,
//                      when protected) and goes on in the background; 0 or
//                      unset: it returns when it ends
//   XSCREENSAVER_WINDOW  the X window xscreensaver lends a saver run
//   DISPLAY, WAYLAND_DISPLAY  the display to show the screen on
//   GDK_SCALE, QT_SCALE_FACTOR  the desktop's own scale, for auto
//   LC_ALL, LC_CTYPE, LANG  the locale, whose compose table a Wayland
//                      keyboard follows
//   XDG_RUNTIME_DIR    where running instances leave their lock; else
//                      $TMPDIR (else /tmp)/zembrast-UID
#pragma once

#include "base/clock.h"
#include "base/geometry.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform::startup {

struct Settings {
    // Display: the one the environment names (Wayland's, else X's).
    enum class BackendKind { Display, X11, Wayland, Headless } backend = BackendKind::Display;
    std::filesystem::path windows_dir;
    std::filesystem::path lock_dir;
    std::optional<Size> screen;
    std::optional<std::string> script;
    std::optional<std::string> trace;
    bool trace_route = false;
    std::optional<std::string> host_window;  // as given; read only by a saver run on a display
    int scale = 0;                           // 0: the display's own (auto)
    std::filesystem::path font_dir;          // empty: the system's only
    bool detach = false;
    // The display.
    std::string x11_display;
    std::string wayland_display;
    std::optional<int> desktop_scale;  // from GDK_SCALE or QT_SCALE_FACTOR
    std::string locale = "C";
    // The drawing process of a lock's holder: its end of the socket
    // (startup/holder_handoff.h), -1 for any other run; the guesses made
    // before it started, and the wait still to come; whether it is one
    // started again (by the zygote), on the run the first began.
    int holder_socket = -1;
    int guesses_before = 0;
    Millis wait_left = 0;
    bool started_again = false;
};

// False with a one-line reason when a setting is not usable.
bool read_settings(Settings& out, std::string& error);

// "WxH", each from 1 to 16384.
std::optional<Size> parse_screen(const std::string& text);

// An X window id, in decimal or 0x hexadecimal; none for anything else or 0.
std::optional<unsigned long> parse_window_id(const std::string& text);

}  // namespace platform::startup
