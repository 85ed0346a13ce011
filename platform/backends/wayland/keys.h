// The platform's virtual keys of the compositor's keys, by the key's place
// on the keyboard (its evdev code), whatever the layout prints on it: every
// key of a PC keyboard, the keypad as Num Lock has it, and the media keys.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::wayland {

// 0 for a key the platform has no virtual key for.  third_level: the layout
// makes the key its third-level shift (AltGr), which is not the platform's Alt.
WORD vk_of(std::uint32_t code, bool num_lock, bool third_level);

}  // namespace platform::wayland
