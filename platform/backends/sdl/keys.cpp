/*
 * Turns one SDL key press or release into a virtual-key code, keeping no state between calls. Runs
 * of keys whose codes ascend together in SDL and in the platform are converted by arithmetic, the
 * keypad digits go through a helper that heeds Num Lock, and a switch settles the rest. The
 * backend's event translation calls it for both key-down and key-up, passing the third-level flag
 * it took from the last raw X key event, and drops the event when the answer is 0. Typed
 * characters reach the platform separately, from SDL's text input.
 */
#include "backends/sdl/keys.h"

#include "user/keyboard.h"

namespace platform::sdl {

namespace {

// The keypad's digits and point: with Num Lock, themselves; without, the
// movement keys printed under them.
WORD keypad(SDL_Scancode sc, bool num_lock) {
    // Indexed by the digit on the key, so the order matters: 7 gives VK_HOME, and 5 gives
    // VK_CLEAR.
    static constexpr WORD kMoving[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                         VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
    // SDL numbers the keypad 1 to 9 and then 0, so 0 needs its own case; KP_7 lies 6 past KP_1 and
    // gives 7. The caller must pass only these ten keys, or the index leaves the table.
    int digit = sc == SDL_SCANCODE_KP_0 ? 0 : sc - SDL_SCANCODE_KP_1 + 1;
    return num_lock ? static_cast<WORD>(VK_NUMPAD0 + digit) : kMoving[digit];
}

}  // namespace

WORD vk_of(const SDL_Keysym& key, bool altgr) {
    SDL_Scancode sc = key.scancode;
    bool num_lock = (key.mod & KMOD_NUM) != 0;
    // Letters and digits have their uppercase ASCII codes as virtual keys, with or without Shift:
    // the third letter key gives 'A' + 2, 'C'.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<WORD>('A' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<WORD>('1' + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<WORD>(VK_F1 + (sc - SDL_SCANCODE_F1));
    // SDL's codes for F13 to F24 do not follow F12 directly, hence a second range.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return static_cast<WORD>(VK_F13 + (sc - SDL_SCANCODE_F13));
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) return keypad(sc, num_lock);
    switch (sc) {
        // Outside the range above because SDL places 0 after 9, while ASCII has '0' before '1'.
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
        case SDL_SCANCODE_EQUALS:
        case SDL_SCANCODE_KP_EQUALS: return VK_OEM_PLUS;
        case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
        case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
        case SDL_SCANCODE_BACKSLASH:
        case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
        case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;  // the 102nd key, left of Z
        case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
        case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
        case SDL_SCANCODE_GRAVE: return VK_OEM_3;
        case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
        case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH: return VK_OEM_2;
        case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
        case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
        case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
        case SDL_SCANCODE_PRINTSCREEN:
        case SDL_SCANCODE_SYSREQ: return VK_SNAPSHOT;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_KP_PERIOD:
        case SDL_SCANCODE_KP_COMMA: return num_lock ? VK_DECIMAL : VK_DELETE;
        case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
        case SDL_SCANCODE_KP_PLUS: return VK_ADD;
        case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
        case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
        // Left and right Ctrl, like the two Shifts, become one code, so the platform cannot tell
        // the sides apart; the Windows keys below keep theirs.
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LALT: return VK_MENU;
        // Only a right Alt that acts as the third-level key gets VK_RMENU; otherwise it is the
        // same VK_MENU as the left one.
        case SDL_SCANCODE_RALT: return altgr ? VK_RMENU : VK_MENU;
        case SDL_SCANCODE_MODE: return VK_RMENU;
        case SDL_SCANCODE_LGUI: return VK_LWIN;
        case SDL_SCANCODE_RGUI: return VK_RWIN;
        case SDL_SCANCODE_APPLICATION:
        case SDL_SCANCODE_MENU: return VK_APPS;
        case SDL_SCANCODE_MUTE:
        case SDL_SCANCODE_AUDIOMUTE: return VK_VOLUME_MUTE;
        case SDL_SCANCODE_VOLUMEDOWN: return VK_VOLUME_DOWN;
        case SDL_SCANCODE_VOLUMEUP: return VK_VOLUME_UP;
        case SDL_SCANCODE_AUDIONEXT: return VK_MEDIA_NEXT_TRACK;
        case SDL_SCANCODE_AUDIOPREV: return VK_MEDIA_PREV_TRACK;
        case SDL_SCANCODE_AUDIOSTOP: return VK_MEDIA_STOP;
        case SDL_SCANCODE_AUDIOPLAY: return VK_MEDIA_PLAY_PAUSE;
        default: return 0;
    }
}

}  // namespace platform::sdl
