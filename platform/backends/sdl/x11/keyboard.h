// What SDL does not tell of a key on X11.
#pragma once

#include <X11/Xlib.h>

namespace platform::sdl::x11 {

// Whether the key of the event is the layout's third-level key (AltGr) or
// its mode switch: the right Alt of most layouts outside the United States.
bool is_third_level_key(const XEvent& event);

}  // namespace platform::sdl::x11
