/*
 * Finds a key's virtual key from two sides: the keysym the layout gives it and its place on a PC
 * keyboard. vk_of() asks by_keysym() first, which knows the keys that print nothing and the
 * keypad; letters, digits and punctuation are not in it and come out as 0. Those go on to
 * by_place(), whose answer counts only if prints() accepts it. What is left is judged by the plain
 * letter, digit or space it types. Throughout, 0 means no match and sends the search on, so no
 * table may use it as a key.
 */
#include "backends/xkb/keys.h"

#include "user/keyboard.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace platform::xkb {

namespace {

// The rows of letters, as the codes run along them.
constexpr WORD kTopRow[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P'};
// Indexed by the code's distance from KEY_A, with no check beyond the range test in by_place(), so
// there must be one entry for each code up to KEY_L, in order: KEY_J is 6 on from KEY_A and finds
// 'J'.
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
    // Both codes for the keypad's point, KEY_KPDOT and KEY_KPCOMMA, have entries of their own, so
    // a plain search by code is enough.
    for (const Key& k : kKeys)
        if (k.code == code) return num_lock ? k.digit : k.moving;
    return 0;
}

// The keys known by their place.
WORD by_place(std::uint32_t code, bool num_lock) {
    // The evdev codes run along the physical rows and not through the alphabet, so each row needs
    // its own range and table.
    if (code >= KEY_Q && code <= KEY_P) return kTopRow[code - KEY_Q];
    if (code >= KEY_A && code <= KEY_L) return kHomeRow[code - KEY_A];
    if (code >= KEY_Z && code <= KEY_M) return kBottomRow[code - KEY_Z];
    // The digit row's codes run from 1 to 9 and then 0. KEY_0 is therefore left to the switch: one
    // step past '9' this sum would give ':'.
    if (code >= KEY_1 && code <= KEY_9) return static_cast<WORD>('1' + (code - KEY_1));
    // F11 and F12 do not follow F10 in the evdev codes, and F13 to F24 are a separate run, hence
    // two ranges here and two cases in the switch.
    if (code >= KEY_F1 && code <= KEY_F10) return static_cast<WORD>(VK_F1 + (code - KEY_F1));
    if (code >= KEY_F13 && code <= KEY_F24) return static_cast<WORD>(VK_F13 + (code - KEY_F13));
    // No entry of the keypad's table is 0, so 0 says only that the code is not in it; the keypad's
    // Enter and operators are in the switch.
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
        // prints() names this same value; the two must change together, or the key would no longer
        // be known by its place.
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
        case KEY_RIGHTSHIFT: return VK_SHIFT;
        case KEY_LEFTALT: return VK_MENU;
        case KEY_RIGHTALT: return VK_MENU;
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
        default: return 0;
    }
}


// The keys known by what the layout makes them.
WORD by_keysym(std::uint32_t sym) {
    // The keysyms F1 to F24 and their virtual keys both run without a gap, so the distance carries
    // over: F5 is 4 past F1 on either side.
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return static_cast<WORD>(VK_F1 + (sym - XKB_KEY_F1));
    // These keysyms come with Num Lock on. With it off the layout gives KP_Home, KP_Left and the
    // like, which the switch maps to the same virtual keys as the separate movement keys.
    if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return static_cast<WORD>(VK_NUMPAD0 + (sym - XKB_KEY_KP_0));
    switch (sym) {
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter: return VK_RETURN;
        case XKB_KEY_Escape: return VK_ESCAPE;
        case XKB_KEY_BackSpace: return VK_BACK;
        // Layouts commonly turn Shift+Tab into ISO_Left_Tab; without that case Tab would be lost
        // while Shift is held.
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab: return VK_TAB;
        case XKB_KEY_Caps_Lock: return VK_CAPITAL;
        case XKB_KEY_Num_Lock: return VK_NUMLOCK;
        case XKB_KEY_Scroll_Lock: return VK_SCROLL;
        case XKB_KEY_Print:
        case XKB_KEY_Sys_Req: return VK_SNAPSHOT;
        case XKB_KEY_Pause:
        case XKB_KEY_Break: return VK_PAUSE;
        case XKB_KEY_Insert:
        case XKB_KEY_KP_Insert: return VK_INSERT;
        case XKB_KEY_Home:
        case XKB_KEY_KP_Home: return VK_HOME;
        case XKB_KEY_Prior:
        case XKB_KEY_KP_Prior: return VK_PRIOR;
        case XKB_KEY_Delete:
        case XKB_KEY_KP_Delete: return VK_DELETE;
        case XKB_KEY_End:
        case XKB_KEY_KP_End: return VK_END;
        case XKB_KEY_Next:
        case XKB_KEY_KP_Next: return VK_NEXT;
        case XKB_KEY_Right:
        case XKB_KEY_KP_Right: return VK_RIGHT;
        case XKB_KEY_Left:
        case XKB_KEY_KP_Left: return VK_LEFT;
        case XKB_KEY_Down:
        case XKB_KEY_KP_Down: return VK_DOWN;
        case XKB_KEY_Up:
        case XKB_KEY_KP_Up: return VK_UP;
        // KP_Begin is the keypad's 5 with Num Lock off.
        case XKB_KEY_KP_Begin:
        case XKB_KEY_Clear: return VK_CLEAR;
        case XKB_KEY_KP_Decimal:
        case XKB_KEY_KP_Separator: return VK_DECIMAL;
        case XKB_KEY_KP_Multiply: return VK_MULTIPLY;
        case XKB_KEY_KP_Add: return VK_ADD;
        case XKB_KEY_KP_Subtract: return VK_SUBTRACT;
        case XKB_KEY_KP_Divide: return VK_DIVIDE;
        case XKB_KEY_KP_Equal: return VK_OEM_PLUS;
        case XKB_KEY_Control_L:
        case XKB_KEY_Control_R: return VK_CONTROL;
        case XKB_KEY_Shift_L:
        case XKB_KEY_Shift_R: return VK_SHIFT;
        case XKB_KEY_Alt_L:
        case XKB_KEY_Alt_R:
        case XKB_KEY_Meta_L:
        case XKB_KEY_Meta_R: return VK_MENU;
        // The third-level shift is not the platform's Alt.
        case XKB_KEY_ISO_Level3_Shift:
        case XKB_KEY_Mode_switch: return VK_RMENU;
        case XKB_KEY_Super_L: return VK_LWIN;
        case XKB_KEY_Super_R: return VK_RWIN;
        case XKB_KEY_Menu: return VK_APPS;
        case XKB_KEY_XF86AudioMute: return VK_VOLUME_MUTE;
        case XKB_KEY_XF86AudioLowerVolume: return VK_VOLUME_DOWN;
        case XKB_KEY_XF86AudioRaiseVolume: return VK_VOLUME_UP;
        case XKB_KEY_XF86AudioNext: return VK_MEDIA_NEXT_TRACK;
        case XKB_KEY_XF86AudioPrev: return VK_MEDIA_PREV_TRACK;
        case XKB_KEY_XF86AudioStop: return VK_MEDIA_STOP;
        case XKB_KEY_XF86AudioPlay:
        case XKB_KEY_XF86AudioPause: return VK_MEDIA_PLAY_PAUSE;
        default: return 0;
    }
}

// Tells the virtual keys that by_place() may decide. The range from VK_OEM_1 to VK_OEM_3 also
// takes in plus, comma, minus and period, whose values lie between them.
bool prints(WORD vk) {
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk == VK_SPACE || vk == 0xE2 ||
           (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_7);
}

}  // namespace

// On a German layout the key at KEY_Y types 'z': by_keysym() has no entry for that letter,
// by_place() gives 'Y', and 'Y' is the answer whatever is printed on the key.
WORD vk_of(std::uint32_t code, std::uint32_t keysym, bool num_lock) {
    // The keysym goes first so that a remapped key acts as the user set it: Caps Lock made into
    // Escape gives VK_ESCAPE and not VK_CAPITAL.
    if (WORD vk = by_keysym(keysym)) return vk;
    // A place that prints nothing is not believed. If a virtual keyboard sends KEY_ENTER's code
    // for the letter 'a', by_place() says VK_RETURN, prints() turns it down, and the letter test
    // below gives 'A'.
    if (WORD vk = by_place(code, num_lock); prints(vk)) return vk;
    // A key of a keyboard with no PC places: the letter or digit it types.
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) return static_cast<WORD>('A' + (keysym - XKB_KEY_a));
    // Keysyms of capitals and digits equal their ASCII codes, as do the virtual keys, so no sum is
    // needed; small letters above are moved to capitals first.
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return static_cast<WORD>(keysym);
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) return static_cast<WORD>(keysym);
    if (keysym == XKB_KEY_space) return VK_SPACE;
    return 0;
}

}  // namespace platform::xkb
