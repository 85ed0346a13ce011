// The user's input as the X server tells it -- keys, buttons, the wheel,
// the pointer's moves -- turned into the platform's events, the same for
// the backend that takes its own input and for the holder of a lock that
// passes it on to the process that draws.
#pragma once

#include "backends/backend.h"
#include "backends/x11/keyboard.h"
#include "backends/x11/mode.h"

#include <xcb/xcb.h>

#include <vector>

namespace platform::x11 {

// The platform's events of a key, a button or a move of the pointer (the
// place on the platform's screen laid out as `layout` in `window`); false
// for any other event, which is left to the caller.
bool user_input(const xcb_generic_event_t& e, const Layout& layout, xcb_window_t window, ServerKeyboard& keyboard,
                std::vector<InputEvent>& out);

}  // namespace platform::x11
