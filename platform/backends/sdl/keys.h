// The platform's virtual keys of the host's keys, by the key's place on
// the keyboard (its scan code), whatever the layout prints on it.
#pragma once

#include <SDL.h>
#include <windows.h>

namespace platform::sdl {

// 0 for a key the platform has no virtual key for.
WORD vk_of(SDL_Scancode sc);

}  // namespace platform::sdl
