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
// Keys that PC keyboards grew after the platform: the codes its later
// versions give them.  The right Alt of a layout with a third level (AltGr)
// is a key of its own, not Alt.
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_RMENU 0xA5
#define VK_VOLUME_MUTE 0xAD
#define VK_VOLUME_DOWN 0xAE
#define VK_VOLUME_UP 0xAF
#define VK_MEDIA_NEXT_TRACK 0xB0
#define VK_MEDIA_PREV_TRACK 0xB1
#define VK_MEDIA_STOP 0xB2
#define VK_MEDIA_PLAY_PAUSE 0xB3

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
