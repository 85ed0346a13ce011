// The virtual keys the backends make of the host's keys: by place for the
// keys that print, by what the layout makes them for the others; the
// keypad as Num Lock has it, AltGr not Alt.
#include "backends/web/keys.h"
#include "backends/xkb/keyboard.h"
#include "backends/xkb/keys.h"
#include "user/keyboard.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <string>
#include <vector>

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

namespace {

// A keyboard of a layout, driven as a display drives it: each key, then the
// modifiers it leaves.
class LaidOut {
public:
    explicit LaidOut(const char* layout) {
        xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        xkb_keymap* keymap = xkb_keymap_new_from_names(keyboard_.context(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap) return;
        mirror_ = xkb_state_new(keymap);
        keyboard_.use(keymap, xkb_state_new(keymap));
    }
    ~LaidOut() {
        if (mirror_) xkb_state_unref(mirror_);
    }
    bool ready() const { return mirror_ && keyboard_.ready(); }
    std::vector<platform::InputEvent> key(std::uint32_t code, bool down) {
        std::vector<platform::InputEvent> out;
        keyboard_.key(code, down, out);
        xkb_state_update_key(mirror_, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        modifiers(xkb_state_serialize_mods(mirror_, XKB_STATE_MODS_DEPRESSED));
        return out;
    }
    // Modifiers held with no key of theirs, as a virtual keyboard holds them.
    void modifiers(xkb_mod_mask_t depressed) {
        keyboard_.update(depressed, xkb_state_serialize_mods(mirror_, XKB_STATE_MODS_LATCHED),
                         xkb_state_serialize_mods(mirror_, XKB_STATE_MODS_LOCKED), 0, 0,
                         xkb_state_serialize_layout(mirror_, XKB_STATE_LAYOUT_EFFECTIVE));
    }
    xkb_mod_mask_t alt_mask() const {
        return 1u << xkb_keymap_mod_get_index(xkb_state_get_keymap(mirror_), XKB_MOD_NAME_ALT);
    }

private:
    platform::xkb::Keyboard keyboard_{"C"};
    xkb_state* mirror_ = nullptr;
};

std::string shown(const std::vector<platform::InputEvent>& events) {
    std::string s;
    for (const platform::InputEvent& e : events) {
        s += e.type == platform::InputEvent::Type::KeyDown ? " down " : " up ";
        s += std::to_string(e.vk);
        if (e.ch) s += std::string(" '") + static_cast<char>(e.ch) + "'";
    }
    return s;
}

// With Alt a key is the mnemonic of what the layout prints on it: a German
// keyboard's Y is where a US keyboard has Z.  The key stays the key of its
// place; the layout's character comes with it.
TEST(Keys, AKeyWithAltTellsTheCharacterTheLayoutGivesIt) {
    struct Case {
        const char* layout;
        std::uint32_t code;
        std::string events;  // of the key pressed and released, Alt held
    };
    const Case cases[] = {
        {"de", KEY_Z, " down 90 'y' up 90"},
        {"de", KEY_Y, " down 89 'z' up 89"},
        {"us", KEY_Z, " down 90 'z' up 90"},
        {"fr", KEY_Q, " down 81 'a' up 81"},
        {"fr", KEY_1, " down 49 '&' up 49"},
    };
    for (const Case& c : cases) {
        LaidOut keyboard(c.layout);
        if (!keyboard.ready()) GTEST_SKIP() << "xkbcommon has no keymap of the layout " << c.layout;
        EXPECT_EQ(shown(keyboard.key(KEY_LEFTALT, true)), " down 18");
        std::vector<platform::InputEvent> events = keyboard.key(c.code, true);
        std::vector<platform::InputEvent> up = keyboard.key(c.code, false);
        events.insert(events.end(), up.begin(), up.end());
        EXPECT_EQ(shown(events), c.events) << c.layout << " code " << c.code;
        EXPECT_EQ(shown(keyboard.key(KEY_LEFTALT, false)), " up 18");
    }
}

// wtype holds Alt as a modifier alone, with no key: the key comes with an
// Alt pressed for it and let go after it.
TEST(Keys, AltThatOnlyTheModifiersHoldIsPressedAroundTheKey) {
    LaidOut keyboard("us");
    if (!keyboard.ready()) GTEST_SKIP() << "xkbcommon has no keymap of the layout us";
    keyboard.modifiers(keyboard.alt_mask());
    std::vector<platform::InputEvent> events = keyboard.key(KEY_P, true);
    std::vector<platform::InputEvent> up = keyboard.key(KEY_P, false);
    events.insert(events.end(), up.begin(), up.end());
    EXPECT_EQ(shown(events), " down 18 down 80 'p' up 80 up 18");
}

}  // namespace
