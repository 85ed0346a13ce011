// What the platform asks of a display backend, whichever display it is:
// filled once from the settings and the kind of run (startup/make_backend),
// each backend reading what its display needs.
#pragma once

#include "backends/backend.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {

struct DisplayOptions {
    DisplayMode mode = DisplayMode::Windowed;
    Size windowed_screen{640, 480};
    unsigned long host_window = 0;     // the X window of a hosted run
    std::string host_window_source;    // who named it: XSCREENSAVER_WINDOW or --window-id
    int scale = 0;                     // display pixels a platform pixel: 1, 2, 3, or 0 for the display's own
    bool must_lock = false;            // a saver that does not run without its lock
    int holder_socket = -1;            // the lock's holder, for the process that draws a held lock
    std::string x11_display;           // DISPLAY
    std::string wayland_display;       // WAYLAND_DISPLAY
    std::optional<int> desktop_scale;  // the desktop's own scale, where it says one
    std::string locale;                // names the compose table of the keyboard
    // Told once, when the screen is first up (and locked, for a saver that
    // must lock).
    std::function<void()> shown;
};

}  // namespace platform
