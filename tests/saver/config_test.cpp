// The configuration dialog from inside: a message filter of the test's
// looks at the dialog whenever the script presses F12, while the dialog
// runs.
#include "saver/skeleton/scrnsave.h"
#include "support/inspector.h"
#include "support/passwords.h"
#include "support/platform_test.h"

#include <functional>

using namespace testsupport;

namespace {

std::string text_of(HWND dlg, INT id) {
    char buf[64];
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

class ConfigInside : public PlatformTest {
protected:
    std::vector<std::function<void(HWND)>> looks;  // one for each F12, in order

    void Run(const std::string& script) {
        Start(script);
        look_on_f12(looks);
        EXPECT_EQ(RunWinMain("/c"), 1);
        EXPECT_TRUE(EveryLookTaken());
    }
};

TEST_F(ConfigInside, WithoutSavedSettingsTheDialogShowsTheDefaults) {
    looks = {[](HWND dlg) {
        EXPECT_EQ(text_of(dlg, 101), "50");
        EXPECT_EQ(text_of(dlg, 102), "-110");
        EXPECT_EQ(text_of(dlg, 103), "0");
        EXPECT_EQ(text_of(dlg, 104), "5");
        EXPECT_EQ(text_of(dlg, 105), "3");
        EXPECT_EQ(IsDlgButtonChecked(dlg, 106), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dlg, 107), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dlg, 108), 0u);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 109)));
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    }};
    Run("at 100 key F12\nat 200 key Escape\n");
}

TEST_F(ConfigInside, AStoredMinusOneHundredTenShowsAsMinusOneHundredTen) {
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nyPosition=65426\nxVelocity=65535\n");
    looks = {[](HWND dlg) {
        EXPECT_EQ(text_of(dlg, 103), "-110");
        EXPECT_EQ(text_of(dlg, 104), "-1");
    }};
    Run("at 100 key F12\nat 200 key Escape\n");
}

TEST_F(ConfigInside, TheProtectionBoxAndTheSetPasswordButtonFollowEachOther) {
    auto look = [](bool checked) {
        return [checked](HWND dlg) {
            EXPECT_EQ(IsDlgButtonChecked(dlg, 108), checked ? 1u : 0u);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, 109)) != 0, checked);
        };
    };
    looks = {look(true), look(false), look(true)};
    // Shift+Tab from the first field reaches the protection box, the last tab stop.
    Run("at 100 key Shift+Tab\nat 110 key Space\nat 120 key F12\nat 130 key Space\nat 140 key F12\n"
        "at 150 key Space\nat 160 key F12\nat 200 key Escape\n");
    // Cancelled: nothing written, PWProtected included.
    EXPECT_TRUE(Calls("WritePrivateProfileString").empty());
}

TEST_F(ConfigInside, AfterTheChangePasswordDialogTheFocusIsOnOk) {
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    auto on_ok = [](HWND dlg) { EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK)); };
    looks = {on_ok, on_ok};
    // Set Password is the tab stop before the protection box.
    Run("at 100 key Shift+Tab\nat 110 key Shift+Tab\nat 120 key Enter\nat 200 key Escape\nat 300 key F12\n"
        "at 400 key Tab\nat 410 key Tab\nat 430 key Enter\n"  // from OK: Cancel, then Set Password
        "at 500 type new\nat 510 key Tab\nat 520 type new\nat 530 key Enter\nat 600 key F12\nat 700 key Escape\n");
    EXPECT_EQ(Calls("DialogBox").size(), 3u);  // two change-password dialogs and the settings
}

}  // namespace

namespace {

TEST_F(ConfigInside, TheKeyboardMovesAsThePlatformsDialogsDo) {
    auto focus_is = [](INT id) { return [id](HWND dlg) { EXPECT_EQ(GetFocus(), GetDlgItem(dlg, id)) << "expected " << id; }; };
    looks = {
        focus_is(102),                       // Tab
        focus_is(101),                       // Shift+Tab
        focus_is(105),                       // Alt+G: the label gives the focus to its field
        focus_is(106),                       // Tab: the sound box
        focus_is(107),                       // Down: inside the group
        focus_is(106),                       // Down again: round the group
        focus_is(109),                       // Alt+S: "Bouncing &sound" and "&Set Password..." share S
        [](HWND dlg) { EXPECT_EQ(IsDlgButtonChecked(dlg, 106), 1u) << "a shared letter only moves"; },
        focus_is(101),                       // Alt+T
    };
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");  // Set Password is enabled
    Run("at 100 key Tab\nat 101 key F12\nat 110 key Shift+Tab\nat 111 key F12\nat 120 key Alt+G\nat 121 key F12\n"
        "at 130 key Tab\nat 131 key F12\nat 140 key Down\nat 141 key F12\nat 150 key Down\nat 151 key F12\n"
        "at 160 key Alt+S\nat 161 key F12\nat 162 key F12\nat 170 key Alt+T\nat 171 key F12\nat 200 key Escape\n");
}

TEST_F(ConfigInside, WithoutAStoredPasswordEnterChoosesCancelUntilANewOneIsTyped) {
    looks = {[](HWND dlg) {
                   EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
                   EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), IDCANCEL);
                   EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 105));
               },
               [](HWND dlg) {
                   EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
                   EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), IDOK);
               }};
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    Run("at 100 key Shift+Tab\nat 110 key Shift+Tab\nat 120 key Enter\nat 200 key F12\nat 210 type a\n"
        "at 220 key F12\nat 230 key Backspace\nat 240 key Enter\nat 300 key Escape\n");
    std::vector<std::string> dialogs = Calls("DialogBox");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_NE(dialogs[0].find("2000 "), std::string::npos);
    EXPECT_NE(dialogs[0].find("-> 0"), std::string::npos) << "Enter chose Cancel";
    EXPECT_TRUE(Calls("WritePrivateProfileString").empty());
}

// With a password stored, the new and retype fields follow the old one --
// enabled by its first character, disabled again when it is erased -- and
// OK stays enabled and the default throughout.
TEST_F(ConfigInside, WithAStoredPasswordTheNewFieldsFollowTheOldOneTypedAndErased) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    auto fields = [](bool enabled) {
        return [enabled](HWND dlg) {
            for (INT id : {105, 106, 101, 102})
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE, enabled) << "control " << id;
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
            EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), IDOK);
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 104));
        };
    };
    looks = {fields(false), fields(true), fields(false)};
    write_file(Ini(), std::string("[ScreenSaver]\nPassword=") + kStoredSecret + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    Run("at 100 key Shift+Tab\nat 110 key Shift+Tab\nat 120 key Enter\nat 200 key F12\nat 210 type x\n"
        "at 220 key F12\nat 230 key Backspace\nat 240 key F12\nat 250 key Escape\nat 300 key Escape\n");
    EXPECT_TRUE(Calls("WritePrivateProfileString").empty());
}

}  // namespace
