#include "backends/web/keys.h"

#include "kernel/ansi.h"
#include "user/keyboard.h"

#include <cstring>
#include <string>

namespace platform::web {

namespace {

struct Name {
    const char* name;
    WORD vk;
};

// The keys known by their place, and the keypad's operators.
constexpr Name kPlaces[] = {
    {"Minus", VK_OEM_MINUS},     {"Equal", VK_OEM_PLUS},     {"BracketLeft", VK_OEM_4}, {"BracketRight", VK_OEM_6},
    {"Backslash", VK_OEM_5},     {"IntlBackslash", 0xE2},    {"Semicolon", VK_OEM_1},   {"Quote", VK_OEM_7},
    {"Backquote", VK_OEM_3},     {"Comma", VK_OEM_COMMA},    {"Period", VK_OEM_PERIOD}, {"Slash", VK_OEM_2},
    {"Space", VK_SPACE},         {"NumpadMultiply", VK_MULTIPLY}, {"NumpadAdd", VK_ADD},
    {"NumpadSubtract", VK_SUBTRACT}, {"NumpadDivide", VK_DIVIDE}, {"NumpadEqual", VK_OEM_PLUS},
    {"ControlLeft", VK_CONTROL}, {"ControlRight", VK_CONTROL}, {"ShiftLeft", VK_SHIFT}, {"ShiftRight", VK_SHIFT},
    {"AltLeft", VK_MENU},        {"MetaLeft", VK_LWIN},      {"MetaRight", VK_RWIN},    {"OSLeft", VK_LWIN},
    {"OSRight", VK_RWIN},        {"ContextMenu", VK_APPS},
};

// The keys known by what the layout makes them.
constexpr Name kKeys[] = {
    {"Enter", VK_RETURN},       {"Escape", VK_ESCAPE},     {"Backspace", VK_BACK},     {"Tab", VK_TAB},
    {"CapsLock", VK_CAPITAL},   {"NumLock", VK_NUMLOCK},   {"ScrollLock", VK_SCROLL},  {"PrintScreen", VK_SNAPSHOT},
    {"Pause", VK_PAUSE},        {"Insert", VK_INSERT},     {"Home", VK_HOME},          {"PageUp", VK_PRIOR},
    {"Delete", VK_DELETE},      {"End", VK_END},           {"PageDown", VK_NEXT},      {"ArrowRight", VK_RIGHT},
    {"ArrowLeft", VK_LEFT},     {"ArrowDown", VK_DOWN},    {"ArrowUp", VK_UP},         {"Clear", VK_CLEAR},
    // The third-level shift is not the platform's Alt.
    {"AltGraph", VK_RMENU},     {"Alt", VK_MENU},          {"AudioVolumeMute", VK_VOLUME_MUTE},
    {"AudioVolumeDown", VK_VOLUME_DOWN},
    {"AudioVolumeUp", VK_VOLUME_UP}, {"MediaTrackNext", VK_MEDIA_NEXT_TRACK},
    {"MediaTrackPrevious", VK_MEDIA_PREV_TRACK}, {"MediaStop", VK_MEDIA_STOP}, {"MediaPlayPause", VK_MEDIA_PLAY_PAUSE},
};

WORD named(const Name* table, std::size_t n, std::string_view name) {
    for (std::size_t i = 0; i < n; ++i)
        if (name == table[i].name) return table[i].vk;
    return 0;
}

bool one_of(char c, char first, char last) { return c >= first && c <= last; }

// "F1" to "F24".
WORD function_key(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F' || key[1] == '0') return 0;
    int n = 0;
    for (char c : key.substr(1)) {
        if (!one_of(c, '0', '9')) return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 24 ? static_cast<WORD>(VK_F1 + n - 1) : 0;
}

// The keypad's digits and point: with Num Lock (the layout makes digits of
// them) the keypad's keys, else the movement keys printed under them, which
// `key` names.
WORD keypad(std::string_view code, std::string_view key) {
    if (code.size() == 7 && code.substr(0, 6) == "Numpad" && one_of(code[6], '0', '9'))
        return key.size() == 1 && one_of(key[0], '0', '9') ? static_cast<WORD>(VK_NUMPAD0 + (code[6] - '0')) : 0;
    if (code == "NumpadDecimal" || code == "NumpadComma") return key.size() == 1 ? VK_DECIMAL : 0;
    return 0;
}

// Letters, digits and the places above.
WORD by_place(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && one_of(code[3], 'A', 'Z')) return static_cast<WORD>(code[3]);
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && one_of(code[5], '0', '9')) return static_cast<WORD>(code[5]);
    return named(kPlaces, std::size(kPlaces), code);
}

}  // namespace

WORD vk_of(std::string_view code, std::string_view key) {
    if (WORD vk = keypad(code, key)) return vk;
    if (code == "NumpadEnter") return VK_RETURN;
    if (WORD vk = function_key(key)) return vk;
    if (WORD vk = named(kKeys, std::size(kKeys), key)) return vk;
    if (WORD vk = by_place(code)) return vk;
    // A key with no PC place: the letter or digit it types.
    if (key.size() == 1) {
        char c = key[0];
        if (one_of(c, 'a', 'z')) return static_cast<WORD>(c - 'a' + 'A');
        if (one_of(c, 'A', 'Z') || one_of(c, '0', '9')) return static_cast<WORD>(c);
        if (c == ' ') return VK_SPACE;
    }
    return 0;
}

BYTE typed_of(std::string_view key, bool ctrl, bool alt) {
    if (ctrl || alt || key.empty()) return 0;
    std::string text(key);
    std::size_t n = 0;
    BYTE ch = ansi::from_utf8(text.c_str(), &n);
    // A named key ("Enter", "Dead") is more than one character.
    if (!n || n != text.size() || ch < 0x20 || ch == 0x7F) return 0;
    return ch;
}

}  // namespace platform::web
