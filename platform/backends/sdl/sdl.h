// The SDL2 backend: the platform's screen on the user's display, with the
// keyboard, the mouse and sound.
//
// Implements every hook of the Backend interface.  In a full-screen run
// the window covers the display, is the display's size, hides the host's
// pointer and grabs the keyboard and the mouse; otherwise the platform's
// screen is shown in an ordinary window.  The screen reaches the host as
// the rectangles that changed, through SDL's window surface; between events
// the process sleeps in SDL_WaitEventTimeout.
#pragma once

#include "backends/backend.h"

#include <memory>
#include <string>

namespace platform::sdl {

// None, with a one-line reason, when there is no display to open.
std::unique_ptr<Backend> make_backend(DisplayMode mode, Size windowed_screen, std::string& error);

}  // namespace platform::sdl
