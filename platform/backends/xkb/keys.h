// The platform's virtual keys of the keyboard's keys, as xkbcommon sees them
// (the compositor's keyboard or the X server's).  A key that prints a
// character is known by its place on the keyboard (its evdev code),
// whatever the layout prints on it; every other key by what the
// layout makes it (its keysym: Escape, Enter, the arrows, the keypad as Num
// Lock has it, AltGr), which holds too for keyboards whose codes are no PC
// keyboard's places (a virtual keyboard's).
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::xkb {

// 0 for a key the platform has no virtual key for.
WORD vk_of(std::uint32_t code, std::uint32_t keysym, bool num_lock);

}  // namespace platform::xkb
