/*
 * Translates the kernel's key codes, which name positions on the keyboard, into Windows
 * virtual-key codes as a US layout has them. vk_of tries the runs of consecutive codes first, then
 * the keypad's table, then a switch for the rest. It keeps no state: Num Lock and the third level
 * are the caller's to pass in, and 0 means that the key has no counterpart.
 */
#include "backends/wayland/keys.h"

#include "user/keyboard.h"

#include <linux/input-event-codes.h>

namespace platform::wayland {

namespace {

// The rows of letters, as the codes run along them.
constexpr WORD kTopRow[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P'};
// One entry for each code from KEY_A to KEY_L. vk_of indexes by the distance from the first code,
// so a missing entry would shift the letters after it and let the last code read past the end.
constexpr WORD kHomeRow[] = {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L'};
constexpr WORD kBottomRow[] = {'Z', 'X', 'C', 'V', 'B', 'N', 'M'};

// The keypad's digits and point: with Num Lock, themselves; without, the
// movement keys printed under them.
WORD keypad(std::uint32_t code, bool num_lock) {
    struct Key {
        std::uint32_t code;
        WORD digit, moving;
    };
    static constexpr Key kKeys[] = {
        {KEY_KP0, VK_NUMPAD0, VK_INSERT}, {KEY_KP1, VK_NUMPAD1, VK_END},  {KEY_KP2, VK_NUMPAD2, VK_DOWN},
        {KEY_KP3, VK_NUMPAD3, VK_NEXT},   {KEY_KP4, VK_NUMPAD4, VK_LEFT}, {KEY_KP5, VK_NUMPAD5, VK_CLEAR},
        {KEY_KP6, VK_NUMPAD6, VK_RIGHT},  {KEY_KP7, VK_NUMPAD7, VK_HOME}, {KEY_KP8, VK_NUMPAD8, VK_UP},
        {KEY_KP9, VK_NUMPAD9, VK_PRIOR},  {KEY_KPDOT, VK_DECIMAL, VK_DELETE}, {KEY_KPCOMMA, VK_DECIMAL, VK_DELETE},
    };
    // No entry holds 0, so 0 can tell vk_of that the code is not in this table.
    for (const Key& k : kKeys)
        if (k.code == code) return num_lock ? k.digit : k.moving;
    return 0;
}

}  // namespace

// Each range is tested before its first code is subtracted, so the index cannot wrap or overrun.
// KEY_E is 18 and KEY_Q 16, which gives entry 2 of the top row, 'E'.
WORD vk_of(std::uint32_t code, bool num_lock, bool third_level) {
    if (code >= KEY_Q && code <= KEY_P) return kTopRow[code - KEY_Q];
    if (code >= KEY_A && code <= KEY_L) return kHomeRow[code - KEY_A];
    if (code >= KEY_Z && code <= KEY_M) return kBottomRow[code - KEY_Z];
    // KEY_0 comes after KEY_9 in the codes but '0' before '1' in the characters, so it has its own
    // case below.
    if (code >= KEY_1 && code <= KEY_9) return static_cast<WORD>('1' + (code - KEY_1));
    // The function keys' codes come in separate runs: F11 and F12 do not follow F10, and are in
    // the switch.
    if (code >= KEY_F1 && code <= KEY_F10) return static_cast<WORD>(VK_F1 + (code - KEY_F1));
    if (code >= KEY_F13 && code <= KEY_F24) return static_cast<WORD>(VK_F13 + (code - KEY_F13));
    // Only these keypad keys depend on Num Lock; its Enter, equals and operators are in the
    // switch.
    if (WORD k = keypad(code, num_lock)) return k;
    switch (code) {
        case KEY_0: return '0';
        case KEY_F11: return VK_F11;
        case KEY_F12: return VK_F12;
        case KEY_ENTER:
        case KEY_KPENTER: return VK_RETURN;
        case KEY_ESC: return VK_ESCAPE;
        case KEY_BACKSPACE: return VK_BACK;
        case KEY_TAB: return VK_TAB;
        case KEY_SPACE: return VK_SPACE;
        case KEY_MINUS: return VK_OEM_MINUS;
        case KEY_EQUAL:
        case KEY_KPEQUAL: return VK_OEM_PLUS;
        case KEY_LEFTBRACE: return VK_OEM_4;
        case KEY_RIGHTBRACE: return VK_OEM_6;
        case KEY_BACKSLASH: return VK_OEM_5;
        case KEY_102ND: return 0xE2;  // left of Z
        case KEY_SEMICOLON: return VK_OEM_1;
        case KEY_APOSTROPHE: return VK_OEM_7;
        case KEY_GRAVE: return VK_OEM_3;
        case KEY_COMMA: return VK_OEM_COMMA;
        case KEY_DOT: return VK_OEM_PERIOD;
        case KEY_SLASH: return VK_OEM_2;
        case KEY_CAPSLOCK: return VK_CAPITAL;
        case KEY_NUMLOCK: return VK_NUMLOCK;
        case KEY_SCROLLLOCK: return VK_SCROLL;
        case KEY_SYSRQ: return VK_SNAPSHOT;
        case KEY_PAUSE: return VK_PAUSE;
        case KEY_INSERT: return VK_INSERT;
        case KEY_HOME: return VK_HOME;
        case KEY_PAGEUP: return VK_PRIOR;
        case KEY_DELETE: return VK_DELETE;
        case KEY_END: return VK_END;
        case KEY_PAGEDOWN: return VK_NEXT;
        case KEY_RIGHT: return VK_RIGHT;
        case KEY_LEFT: return VK_LEFT;
        case KEY_DOWN: return VK_DOWN;
        case KEY_UP: return VK_UP;
        case KEY_KPASTERISK: return VK_MULTIPLY;
        case KEY_KPPLUS: return VK_ADD;
        case KEY_KPMINUS: return VK_SUBTRACT;
        case KEY_KPSLASH: return VK_DIVIDE;
        case KEY_LEFTCTRL:
        case KEY_RIGHTCTRL: return VK_CONTROL;
        case KEY_LEFTSHIFT:
        // Left and right give the same code for Ctrl and Shift, so a caller cannot tell the sides
        // apart.
        case KEY_RIGHTSHIFT: return VK_SHIFT;
        case KEY_LEFTALT: return VK_MENU;
        // With the third level this Alt gets a code of its own, distinct from the left one's.
        case KEY_RIGHTALT: return third_level ? VK_RMENU : VK_MENU;
        case KEY_LEFTMETA: return VK_LWIN;
        case KEY_RIGHTMETA: return VK_RWIN;
        case KEY_COMPOSE: return VK_APPS;
        case KEY_MUTE: return VK_VOLUME_MUTE;
        case KEY_VOLUMEDOWN: return VK_VOLUME_DOWN;
        case KEY_VOLUMEUP: return VK_VOLUME_UP;
        case KEY_NEXTSONG: return VK_MEDIA_NEXT_TRACK;
        case KEY_PREVIOUSSONG: return VK_MEDIA_PREV_TRACK;
        case KEY_STOPCD: return VK_MEDIA_STOP;
        case KEY_PLAYPAUSE: return VK_MEDIA_PLAY_PAUSE;
        // The third level matters only here and for the right Alt: a code listed above ignores it,
        // while an unlisted one then counts as the right Alt.
        default: return third_level ? VK_RMENU : 0;
    }
}

}  // namespace platform::wayland
