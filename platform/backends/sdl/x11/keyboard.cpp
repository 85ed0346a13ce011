/*
 * Judges a key event by its keycode's first keysym, whatever modifiers are down.
 */
#include "backends/sdl/x11/keyboard.h"

#include <X11/keysym.h>

namespace platform::sdl::x11 {

bool is_third_level_key(const XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    // A copy, as XLookupKeysym takes a non-const pointer.
    XKeyEvent key = event.xkey;
    KeySym sym = XLookupKeysym(&key, 0);
    return sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
}

}  // namespace platform::sdl::x11
