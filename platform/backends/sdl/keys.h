// The platform's virtual keys of the host's keys, by the key's place on
// the keyboard (its scan code), whatever the layout prints on it: every key
// of a PC keyboard, the keypad as Num Lock has it, and the media keys where
// the host reports them.
#pragma once

#include <SDL.h>
#include <windows.h>

namespace platform::sdl {

// 0 for a key the platform has no virtual key for.  altgr: the right Alt is
// the layout's third-level key, which is not the platform's Alt.
WORD vk_of(const SDL_Keysym& key, bool altgr);

}  // namespace platform::sdl
