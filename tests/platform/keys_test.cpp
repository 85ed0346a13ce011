// The virtual keys the backends make of the host's keys: by place for the
// keys that print, by what the layout makes them for the others; the
// keypad as Num Lock has it, AltGr not Alt.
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

}  // namespace
