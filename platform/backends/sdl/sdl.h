// The SDL2 backend: the platform's screen on the user's display, with the
// keyboard, the mouse and sound.
//
// Implements every hook of the Backend interface.  How it covers the display
// -- an ordinary window, the X11 lock, SDL's full screen, a window another
// program lends -- is one object of its display mode (backends/sdl/host.h),
// settled here once; the screen reaches the host as the rectangles that
// changed, through SDL's window surface, and between events the process
// sleeps in SDL_WaitEventTimeout.
#pragma once

#include "backends/backend.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::sdl {

struct Options {
    DisplayMode mode = DisplayMode::Windowed;
    Size windowed_screen{640, 480};
    unsigned long host_window = 0;  // the X window of a hosted run
    int scale = 0;                  // host pixels a platform pixel: 1, 2, 3, or 0 for the display's own
    bool must_lock = false;         // a saver that does not run without its lock
    // The display, as the environment names it.
    std::string x11_display;         // DISPLAY
    std::string wayland_display;     // WAYLAND_DISPLAY
    std::string video_driver;        // SDL's driver asked for by name; empty: the display's
    std::optional<int> desktop_scale;  // the desktop's own scale, where it says one
    // SDL's window surface: "0" the plain shared-memory one, which costs a
    // fraction of the OpenGL-backed one where there is no GPU; "1" the latter.
    std::string acceleration = "0";
};

// None, with a one-line reason, when there is no display to open or no
// window of the host's to draw into.
std::unique_ptr<Backend> make_backend(const Options& options, std::string& error);

}  // namespace platform::sdl
