// What the SDL backend does on the X connection itself, where SDL has no
// call for it: looking at a window of another program's, and listening to
// its changes of size.
#pragma once

#include "base/geometry.h"

#include <SDL.h>

#include <optional>

namespace platform::sdl::x11 {

// The size of the window, asked on a connection of its own so that a window
// that is not there is an answer, not a fatal X error; none when the
// display cannot be opened or the window is not there.
std::optional<Size> window_size(const char* display, unsigned long window);

// Has SDL's connection hear of the foreign window's changes of size and
// exposures (SDL turns them into window events); from then on an X error on
// that window, as when its owner destroys it, ends the run instead of the
// process.  False when SDL's window is no X11 window.
bool follow_foreign_window(SDL_Window* window);

// Whether the foreign window has gone since (an X error named it).
bool foreign_window_gone();

}  // namespace platform::sdl::x11
