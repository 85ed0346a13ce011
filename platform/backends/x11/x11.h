// The X11 backend: the platform's screen on an X display, on XCB itself --
// the screen in memory shared with the X server (MIT-SHM) where it can be,
// the keys through xkbcommon, the lock's grabs and its window on the same
// connection with nothing in between -- and sound through SDL's audio.  How
// it covers the display is one object of its display mode
// (backends/x11/mode.h), settled here once.
#pragma once

#include "backends/core/options.h"

#include <memory>
#include <string>

namespace platform::x11 {

// None, with a one-line reason, when there is no display to open or no
// window of the host's to draw into.
std::unique_ptr<Backend> make_backend(const DisplayOptions& options, std::string& error);

}  // namespace platform::x11
