// The keyboard layout (United States): which character a virtual key
// types, and which keystroke types a character.
#pragma once

#include <windows.h>

#include <optional>

// Keys of the layout's punctuation.
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

namespace platform::user {

struct KeyStroke {
    WORD vk;
    bool shift;
};

// 0 when the key types nothing.
BYTE char_for_key(WORD vk, bool shift, bool ctrl, bool caps_lock);
// None for characters that no key of the layout types.
std::optional<KeyStroke> stroke_for_char(BYTE ch);
// The hardware scan code of a key, as the key messages carry it.
BYTE scan_code(WORD vk);
bool is_extended(WORD vk);

}  // namespace platform::user
