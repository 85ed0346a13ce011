// The virtual keys the backends make of the host's keys: by place for the
// keys that print, by what the layout makes them for the others; the
// keypad as Num Lock has it, AltGr not Alt.
#include "backends/web/keys.h"
#include "backends/xkb/keys.h"
#include "user/keyboard.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

TEST(Keys, PrintingKeysByPlaceTheOthersByKeysym) {
    struct Case {
        std::uint32_t code;
        std::uint32_t keysym;
        bool num_lock;
        WORD vk;
    };
    const Case cases[] = {
        {KEY_KPDOT, XKB_KEY_KP_Decimal, true, VK_DECIMAL},
        {KEY_KPDOT, XKB_KEY_KP_Delete, false, VK_DELETE},
        {KEY_KP1, XKB_KEY_KP_1, true, VK_NUMPAD1},
        {KEY_KP1, XKB_KEY_KP_End, false, VK_END},
        {KEY_KP5, XKB_KEY_KP_Begin, false, VK_CLEAR},
        {KEY_1, XKB_KEY_exclam, false, '1'},  // Shift+1: the key 1, whatever it types
        {KEY_Q, XKB_KEY_a, false, 'Q'},       // an AZERTY "a" is the key at Q's place
        {KEY_RIGHTALT, XKB_KEY_ISO_Level3_Shift, false, VK_RMENU},
        {KEY_RIGHTALT, XKB_KEY_Alt_R, false, VK_MENU},
        // A virtual keyboard's codes are no PC places: its keysyms tell.
        {KEY_ESC, XKB_KEY_s, false, 'S'},
        {KEY_1, XKB_KEY_Return, false, VK_RETURN},
        {KEY_F1, XKB_KEY_7, false, '7'},
        {KEY_102ND, XKB_KEY_less, false, 0xE2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::xkb::vk_of(c.code, c.keysym, c.num_lock), c.vk)
            << "code " << c.code << " keysym 0x" << std::hex << c.keysym;
}

// A browser's keys (KeyboardEvent.code and .key) make the same keys as the
// X server's, and the characters they type.
TEST(Keys, ABrowsersKeysAreTheSameKeys) {
    struct Case {
        const char* code;
        const char* key;
        WORD vk;
    };
    const Case cases[] = {
        {"NumpadDecimal", ".", VK_DECIMAL},
        {"NumpadDecimal", "Delete", VK_DELETE},
        {"Numpad1", "1", VK_NUMPAD1},
        {"Numpad1", "End", VK_END},
        {"Numpad5", "Clear", VK_CLEAR},
        {"NumpadEnter", "Enter", VK_RETURN},
        {"Digit1", "!", '1'},  // Shift+1: the key 1, whatever it types
        {"KeyQ", "a", 'Q'},    // an AZERTY "a" is the key at Q's place
        {"AltRight", "AltGraph", VK_RMENU},
        {"AltRight", "Alt", VK_MENU},
        {"AltLeft", "Alt", VK_MENU},
        {"IntlBackslash", "<", 0xE2},
        {"BracketLeft", "Dead", VK_OEM_4},  // a dead key is still its key
        {"F12", "F12", VK_F12},
        {"Escape", "Escape", VK_ESCAPE},
        {"Tab", "Tab", VK_TAB},
        {"", "s", 'S'},  // no place: what it types
        {"", "Unidentified", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::web::vk_of(c.code, c.key), c.vk) << c.code << " " << c.key;

    struct Typed {
        const char* key;
        bool ctrl, alt;
        BYTE ch;
    };
    const Typed typed[] = {
        {"a", false, false, 'a'},  {"\xc3\xa9", false, false, 0xE9},  // é, as AltGr or a dead key makes it
        {"\xe2\x82\xac", false, false, 0x80},                       // the euro sign
        {"a", true, false, 0},      {"a", false, true, 0},          // shortcuts type nothing
        {"Dead", false, false, 0},  {"Enter", false, false, 0},
        {"\xe4\xb8\x80", false, false, 0},                          // no ANSI character
    };
    for (const Typed& t : typed) EXPECT_EQ(platform::web::typed_of(t.key, t.ctrl, t.alt), t.ch) << t.key;
}

}  // namespace
