// The password prompt and the notice from inside, while they are up: a
// message filter of the test's looks whenever the script presses F12.
#include "saver/password/password.h"
#include "saver/skeleton/scrnsave.h"
#include "saver/zembrast/zembrast.h"
#include "support/passwords.h"
#include "support/inspector.h"
#include "support/platform_test.h"

#include <functional>

using namespace testsupport;

namespace {

std::string caption(HWND h) {
    char buf[64];
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

// Another enabled window, which the prompt's refused commands would switch to.
void another_window() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Other";
    RegisterClass(&wc);
    CreateWindow("Other", "Other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
}

// The commands of the keys that switch or close windows, answered by the
// prompt itself: refused even where the platform would carry them out.
void expect_switching_refused(HWND prompt) {
    for (WPARAM command : {SC_NEXTWINDOW, SC_PREVWINDOW, SC_CLOSE, SC_TASKLIST})
        EXPECT_NE(DlgGetPassword(prompt, WM_SYSCOMMAND, command, 0), FALSE) << "command " << command;
}

class Prompt : public PlatformTest {
protected:
    std::vector<std::function<void(HWND)>> looks;  // one for each F12, in order

    void SetUp() override { SKIP_UNLESS_DEFAULT_PASS_CONSTANT(); }

    // With what the test sets up beside the saver before WinMain runs.
    int Run(const std::string& script, const std::function<void()>& beside = {}) {
        Start(script);
        write_file(Ini(), std::string("[ScreenSaver]\nPassword=") + kStoredSecret + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
        look_on_f12(looks);
        if (beside) beside();
        int status = RunWinMain("/s");
        EXPECT_TRUE(EveryLookTaken());
        return status;
    }
};

TEST_F(Prompt, ItIsCentredGreysCloseAndKeepsTheActivation) {
    looks = {[](HWND prompt) {
        EXPECT_EQ(caption(prompt), "Quorvane");
        RECT rc;
        GetWindowRect(prompt, &rc);
        EXPECT_EQ(rc.left, 320 + (rc.left - rc.right) / 2);
        EXPECT_EQ(rc.top, 240 + (rc.top - rc.bottom) / 2);
        EXPECT_EQ(GetFocus(), GetDlgItem(prompt, 107));
        EXPECT_EQ(SendMessage(prompt, WM_NCACTIVATE, FALSE, 0), 0) << "it lets the activation go";
        // Close was greyed when it opened: greying it again finds it so.
        EXPECT_EQ(EnableMenuItem(GetSystemMenu(prompt, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED),
                  MF_GRAYED | MF_DISABLED);
    }};
    EXPECT_EQ(Run("at 1000 key A\nat 1100 key F12\nat 1200 key Escape\n"), 3);
}

TEST_F(Prompt, TheKeysThatSwitchOrCloseWindowsDoNothing) {
    HWND seen;
    looks = {[&](HWND prompt) {
                   seen = prompt;
                   expect_switching_refused(prompt);
               },
               [&](HWND prompt) {
                   EXPECT_EQ(prompt, seen) << "the prompt let the activation go";
                   EXPECT_TRUE(IsWindow(seen));
               }};
    EXPECT_EQ(Run("at 1000 key A\nat 1100 key F12\n"
                  "at 1200 key Alt+F4\nat 1300 key Ctrl+Escape\nat 1400 key Alt+Escape\nat 1500 key Alt+Shift+Escape\n"
                  "at 1600 key F12\nat 1700 type secret\nat 1800 key Enter\n",
                  another_window),
              0);
}

// A second prompt of the same run holds as the first did.
TEST_F(Prompt, ASecondPromptRefusesTheSwitchingCommandsToo) {
    HWND first = nullptr;
    looks = {[&](HWND prompt) { first = prompt; },
               [&](HWND prompt) {
                   EXPECT_NE(prompt, first) << "the second key brought no new prompt";
                   expect_switching_refused(prompt);
               },
               [&](HWND prompt) { EXPECT_TRUE(IsWindow(prompt)) << "the keys switched away from the second prompt"; }};
    EXPECT_EQ(Run("at 1000 key A\nat 1100 key F12\nat 1200 key Escape\n"
                  "at 2000 key A\nat 2100 key F12\n"
                  "at 2200 key Alt+F4\nat 2300 key Alt+Escape\nat 2400 key Ctrl+Escape\nat 2500 key F12\n"
                  "at 2600 type secret\nat 2700 key Enter\n",
                  another_window),
              0);
    EXPECT_EQ(Calls("DialogBox").size(), 2u);
}

TEST_F(Prompt, TheFieldTakesTwentyCharactersAndThePictureMovesOnBehind) {
    INT x_before = 0;
    looks = {[&](HWND) { x_before = xPos; },
               [&](HWND prompt) {
                   char text[64];
                   EXPECT_EQ(GetDlgItemText(prompt, 107, text, sizeof text), 20);
                   EXPECT_NE(xPos, x_before) << "the picture stood still behind the prompt";
               }};
    EXPECT_EQ(Run("at 500 key A\nat 600 key F12\nat 700 type abcdefghijklmnopqrstuvwxy\nat 3000 key F12\n"
                  "at 3100 key Escape\n"),
              3);
}

TEST_F(Prompt, WhileTheNoticeIsUpThePromptLetsGoAndTheNoticeHoldsOn) {
    looks = {[](HWND notice) {
        EXPECT_EQ(caption(notice), "Quorvane");
        // The stock hand, not the prompt's exclamation.
        HICON icon = HICON(SendDlgItemMessage(notice, 108, STM_GETICON, 0, 0));
        EXPECT_EQ(icon, LoadIcon(NULL, IDI_HAND));
        EXPECT_NE(icon, LoadIcon(NULL, IDI_EXCLAMATION));
        HWND prompt = GetParent(notice);
        EXPECT_NE(SendMessage(prompt, WM_NCACTIVATE, FALSE, 0), 0);
        EXPECT_EQ(SendMessage(notice, WM_NCACTIVATE, FALSE, 0), 0);
    }};
    EXPECT_EQ(Run("at 1000 key A\nat 1100 type wrong\nat 1200 key Enter\nat 1300 key F12\nat 1400 key Escape\n"), 3);
    std::vector<std::string> dialogs = Calls("DialogBox");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_NE(dialogs[0].find(" 2002 "), std::string::npos);
    EXPECT_NE(dialogs[0].find("-> 1"), std::string::npos) << "Escape ends the notice as any command does";
}

}  // namespace
