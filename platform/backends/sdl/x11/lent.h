// A window of another program's to draw in: the one xscreensaver lends a
// saver run.
#pragma once

#include "base/geometry.h"

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace platform::sdl::x11 {

// The size of the window, asked on a connection of its own so that a window
// that is not there is an answer, not a fatal X error; none when the
// display cannot be opened or the window is not there.
std::optional<Size> window_size(const std::string& display, unsigned long window);

// Has the connection hear of the window's changes of size and exposures
// (SDL turns them into window events), and of nothing else: the keyboard
// and the mouse of that window stay its owner's.
void follow_shape(Display* display, Window window);

}  // namespace platform::sdl::x11
