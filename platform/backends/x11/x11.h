// The X11 backend: the platform's screen on an X display, on XCB itself --
// the screen in memory shared with the X server (MIT-SHM) where it can be,
// the keys through xkbcommon, the lock's grabs and its window on the same
// connection with nothing in between -- and sound through SDL's audio.  How
// it covers the display is one object of its display mode
// (backends/x11/mode.h), settled here once.
#pragma once

#include "backends/backend.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::x11 {

struct Options {
    DisplayMode mode = DisplayMode::Windowed;
    Size windowed_screen{640, 480};
    unsigned long host_window = 0;     // the X window of a hosted run
    std::string host_window_source;    // who named it: XSCREENSAVER_WINDOW or --window-id
    int scale = 0;                     // display pixels a platform pixel: 1, 2, 3, or 0 for the display's own
    bool must_lock = false;            // a saver that does not run without its lock
    std::string display;               // DISPLAY
    std::string wayland_display;       // WAYLAND_DISPLAY, for the line that says there is no X display
    std::optional<int> desktop_scale;  // the desktop's own scale, where it says one
    std::string locale;                // names the compose table of the keyboard
    // Told once, when the screen is first up (and locked, for a saver that
    // must lock).
    std::function<void()> shown;
};

// None, with a one-line reason, when there is no display to open or no
// window of the host's to draw into.
std::unique_ptr<Backend> make_backend(const Options& options, std::string& error);

}  // namespace platform::x11
