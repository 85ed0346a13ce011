// The platform's virtual keys and typed characters of a browser's keyboard
// events, as the X11 and Wayland keyboards make them: a key that prints a
// character is known by its place (KeyboardEvent.code, a PC keyboard's
// places), whatever the layout prints on it; every other key by what the
// layout makes it (KeyboardEvent.key: Enter, the arrows, the keypad as Num
// Lock has it, AltGraph).
#pragma once

#include <windows.h>

#include <string_view>

namespace platform::web {

// 0 for a key the platform has no virtual key for.
WORD vk_of(std::string_view code, std::string_view key);

// The ANSI character a key typed (its `key` one character, neither Ctrl nor
// Alt held, which makes a shortcut of it); 0 for none, and for a dead key,
// whose character comes with the key after it.
BYTE typed_of(std::string_view key, bool ctrl, bool alt);

}  // namespace platform::web
