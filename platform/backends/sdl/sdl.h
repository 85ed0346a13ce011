// The SDL2 backend: the platform's screen on the user's display, with the
// keyboard, the mouse and sound.
//
// Implements every hook of the Backend interface, in three ways:
// - full screen (a saver): the window covers every monitor, the platform's
//   screen is the primary one, the host's pointer is hidden and kept there;
//   on X11 the window holds the lock (out of the window manager's hands,
//   above every other window, the keyboard and the pointer grabbed on the X
//   connection for the whole run: backends/sdl/x11.h);
// - hosted (xscreensaver lends its window): the screen is that window, of
//   its size as it changes, with no input and no grab -- the host owns the
//   keyboard, the mouse and the lock;
// - windowed (the settings): the platform's desktop in an ordinary window,
//   on the monitor where the pointer is.
// At a scale above 1 each platform pixel is a square of host pixels, and the
// platform's screen is the host's size divided by the scale.  The screen
// reaches the host as the rectangles that changed, through SDL's window
// surface; between events the process sleeps in SDL_WaitEventTimeout.
#pragma once

#include "backends/backend.h"

#include <memory>
#include <string>

namespace platform::sdl {

struct Options {
    DisplayMode mode = DisplayMode::Windowed;
    Size windowed_screen{640, 480};
    unsigned long host_window = 0;  // the X window of a hosted run
    int scale = 0;                  // host pixels a platform pixel: 1, 2, 3, or 0 for the display's own
    bool protected_saver = false;   // a saver that must not run without its lock
    int display = 0;                // where a windowed desktop opens (found by make_backend)
};

// None, with a one-line reason, when there is no display to open or no
// window of the host's to draw into.
std::unique_ptr<Backend> make_backend(const Options& options, std::string& error);

}  // namespace platform::sdl
