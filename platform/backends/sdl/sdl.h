// The SDL2 backend: the platform's screen on the user's display, with the
// keyboard, the mouse and sound.
//
// Implements every hook of the Backend interface.  In a full-screen run
// the window covers the display, is the display's size, hides the host's
// pointer and grabs the keyboard and the mouse.  Hosted (xscreensaver lends
// its window), the screen is that window, of its size as it changes, with
// no input and no grab: the host owns the keyboard, the mouse and the lock.
// Otherwise the platform's screen is shown in an ordinary window.  The screen reaches the host as
// the rectangles that changed, through SDL's window surface; between events
// the process sleeps in SDL_WaitEventTimeout.
#pragma once

#include "backends/backend.h"

#include <memory>
#include <string>

namespace platform::sdl {

struct Options {
    DisplayMode mode = DisplayMode::Windowed;
    Size windowed_screen{640, 480};
    unsigned long host_window = 0;  // the X window of a hosted run
};

// None, with a one-line reason, when there is no display to open or no
// window of the host's to draw into.
std::unique_ptr<Backend> make_backend(const Options& options, std::string& error);

}  // namespace platform::sdl
