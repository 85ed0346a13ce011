/*
 * Translates between virtual keys, characters and scan codes for a US keyboard layout. The
 * functions keep no state: the caller passes in the shift, control and lock states. The character
 * tables are read in both directions, so a change to them alters what a key types and which key is
 * found for a character. The scan code and the extended flag belong together, since some keys
 * differ only in the flag.
 */
#include "user/keyboard.h"

#include <cstring>

namespace platform::user {

namespace {

// One punctuation key, with its characters without and with Shift.
struct OemKey {
    WORD vk;
    char plain;
    char shifted;
};

constexpr OemKey kOem[] = {
    {VK_OEM_1, ';', ':'},  {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},
};

// Indexed by the digit, beginning with 0: the 5 key with Shift gives the percent sign.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

// Returns 0 for a key that types nothing. Ctrl is looked at before the digit and punctuation
// tables, so Ctrl with a digit gives 0.
BYTE char_for_key(WORD vk, bool shift, bool ctrl, bool caps_lock) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its place in the alphabet: C gives 3, with or without Shift.
        if (ctrl) return static_cast<BYTE>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other. Letter keys have the codes of the capitals, and
        // adding 0x20 makes the small letter.
        return static_cast<BYTE>((shift != caps_lock) ? vk : vk + 0x20);
    }
    if (ctrl) {
        switch (vk) {
            case VK_OEM_4: return 0x1B;
            case VK_OEM_5: return 0x1C;
            case VK_OEM_6: return 0x1D;
            case VK_RETURN: return 0x0A;
            case VK_BACK: return 0x7F;
            default: return 0;
        }
    }
    // Caps Lock has no effect on digits or punctuation.
    if (vk >= '0' && vk <= '9') return static_cast<BYTE>(shift ? kShiftedDigits[vk - '0'] : vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<BYTE>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_BACK: return '\b';
        case VK_TAB: return '\t';
        case VK_ESCAPE: return 0x1B;
        default: break;
    }
    for (const OemKey& k : kOem)
        if (k.vk == vk) return static_cast<BYTE>(shift ? k.shifted : k.plain);
    return 0;
}

// The way back from a character to a key and its Shift state, as if Caps Lock were off. Digits and
// signs come from the main keys, never the keypad: an asterisk is Shift with 8. Control characters
// other than tab give no stroke.
std::optional<KeyStroke> stroke_for_char(BYTE ch) {
    if (ch >= 'a' && ch <= 'z') return KeyStroke{static_cast<WORD>(ch - 0x20), false};
    if (ch >= 'A' && ch <= 'Z') return KeyStroke{ch, true};
    if (ch >= '0' && ch <= '9') return KeyStroke{ch, false};
    if (ch == ' ') return KeyStroke{VK_SPACE, false};
    if (ch == '\t') return KeyStroke{VK_TAB, false};
    // Zero is kept out because strchr would find the string's end and yield a key beyond 9.
    if (const char* p = ch ? std::strchr(kShiftedDigits, ch) : nullptr)
        return KeyStroke{static_cast<WORD>('0' + (p - kShiftedDigits)), true};
    for (const OemKey& k : kOem) {
        if (static_cast<BYTE>(k.plain) == ch) return KeyStroke{k.vk, false};
        if (static_cast<BYTE>(k.shifted) == ch) return KeyStroke{k.vk, true};
    }
    return std::nullopt;
}

// Gives 0 for a key it doesn't know. Keys may share a code: the slash and the keypad's divide are
// both 0x35, and is_extended tells them apart.
BYTE scan_code(WORD vk) {
    // The set-1 scan codes of the keys a script or a host can send.
    static constexpr BYTE kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (vk >= 'A' && vk <= 'Z') return kLetters[vk - 'A'];
    // The top row runs from 1 to 9 and then 0, so 9 gives 0x0A and 0 comes after it, not before 1.
    if (vk >= '1' && vk <= '9') return static_cast<BYTE>(0x02 + (vk - '1'));
    if (vk == '0') return 0x0B;
    // F1 to F10 are consecutive, 0x3B to 0x44; F11 and F12 lie elsewhere and are in the switch.
    if (vk >= VK_F1 && vk <= VK_F10) return static_cast<BYTE>(0x3B + (vk - VK_F1));
    // The keypad's digits share their keys with the movement keys.
    static constexpr BYTE kKeypad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return kKeypad[vk - VK_NUMPAD0];
    switch (vk) {
        case VK_CLEAR: return 0x4C;
        case VK_MULTIPLY:
        case VK_SNAPSHOT: return 0x37;
        case VK_SUBTRACT: return 0x4A;
        case VK_ADD: return 0x4E;
        case VK_DECIMAL: return 0x53;
        case VK_DIVIDE: return 0x35;
        case VK_NUMLOCK:
        case VK_PAUSE: return 0x45;
        case VK_SCROLL: return 0x46;
        case VK_LWIN: return 0x5B;
        case VK_RWIN: return 0x5C;
        case VK_APPS: return 0x5D;
        case VK_RMENU: return 0x38;
        case VK_F11: return 0x57;
        case VK_F12: return 0x58;
        case VK_ESCAPE: return 0x01;
        case VK_BACK: return 0x0E;
        case VK_TAB: return 0x0F;
        case VK_RETURN: return 0x1C;
        case VK_CONTROL: return 0x1D;
        case VK_SHIFT: return 0x2A;
        case VK_MENU: return 0x38;
        case VK_SPACE: return 0x39;
        case VK_CAPITAL: return 0x3A;
        case VK_HOME: return 0x47;
        case VK_UP: return 0x48;
        case VK_PRIOR: return 0x49;
        case VK_LEFT: return 0x4B;
        case VK_RIGHT: return 0x4D;
        case VK_END: return 0x4F;
        case VK_DOWN: return 0x50;
        case VK_NEXT: return 0x51;
        case VK_INSERT: return 0x52;
        case VK_DELETE: return 0x53;
        case VK_OEM_1: return 0x27;
        case VK_OEM_PLUS: return 0x0D;
        case VK_OEM_COMMA: return 0x33;
        case VK_OEM_MINUS: return 0x0C;
        case VK_OEM_PERIOD: return 0x34;
        case VK_OEM_2: return 0x35;
        case VK_OEM_3: return 0x29;
        case VK_OEM_4: return 0x1A;
        case VK_OEM_5: return 0x2B;
        case VK_OEM_6: return 0x1B;
        case VK_OEM_7: return 0x28;
        default: return 0;
    }
}

// True for keys whose messages carry bit 24 in lParam. Home and the keypad's 7 both have scan code
// 0x47, and only Home is extended.
bool is_extended(WORD vk) {
    switch (vk) {
        case VK_HOME:
        case VK_END:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_INSERT:
        case VK_DELETE:
        case VK_DIVIDE:
        case VK_SNAPSHOT:
        case VK_NUMLOCK:
        case VK_LWIN:
        case VK_RWIN:
        case VK_APPS:
        case VK_RMENU: return true;
        default: return false;
    }
}

}  // namespace platform::user
