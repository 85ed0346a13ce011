// The F1 message filter: F1 in any control of a dialog asks the dialog
// itself for help; everything else goes on down the hook chain.
#include "saver/skeleton/scrnsave.h"
#include "support/platform_test.h"
#include "support/windows.h"

using namespace testsupport;

namespace {

// Nothing clears this list between tests, and they compare its whole contents, so each test has to
// start in a process where it is still empty.
std::vector<std::pair<INT, UINT>> g_next_hook;  // (code, message) the next hook saw

LRESULT CALLBACK NextHook(INT code, WPARAM, LPMSG msg) {
    g_next_hook.push_back({code, msg ? msg->message : 0u});
    return 0;
}

// The edit sits in a group that itself sits in the dialog, so reaching the dialog from the edit
// takes a climb of two parents, not one.
class HelpFilter : public PlatformTest {
protected:
    void SetUp() override {
        Start();
        register_recorder();
        MyHelpMessage = RegisterWindowMessage("ScreenSaver.ZEMBRAST");
        // The hook installed last is called first. NextHook must therefore go in before the filter
        // under test, so that it stands behind it and sees only what the filter passes on.
        SetWindowsHook(WH_MSGFILTER, NextHook);
        SetWindowsHook(WH_MSGFILTER, HelpMessageFilterHookFunction);
        dialog = make_window(0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 10, 10, 200, 150);
        group = make_window(0, WS_CHILD | WS_VISIBLE, 5, 5, 100, 100, dialog, 10);
        edit = make_window(0, WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, group, 11);
    }

    // What a dialog's modal loop does with a message before handling it.
    BOOL Filter(HWND hwnd, UINT message, WPARAM wParam, INT code = MSGF_DIALOGBOX) {
        MSG msg{hwnd, message, wParam, 0, 0, {0, 0}};
        // Nonzero means a hook has taken the message and the dialog's loop is to leave it alone.
        return CallMsgFilter(&msg, code);
    }

    // The help messages posted, as (window, wParam, lParam).
    std::vector<std::tuple<HWND, WPARAM, LPARAM>> HelpPosted() {
        std::vector<std::tuple<HWND, WPARAM, LPARAM>> out;
        MSG msg;
        // Equal bounds let only the help message through, and PM_REMOVE drains it, so a second
        // call reports only later posts.
        while (PeekMessage(&msg, NULL, MyHelpMessage, MyHelpMessage, PM_REMOVE))
            out.push_back({msg.hwnd, msg.wParam, msg.lParam});
        return out;
    }

    HWND dialog, group, edit;
};

TEST_F(HelpFilter, F1InAnyControlIsPostedToTheDialogAndTakenFromTheControl) {
    EXPECT_TRUE(Filter(edit, WM_KEYDOWN, VK_F1));
    EXPECT_TRUE(Filter(group, WM_KEYDOWN, VK_F1));
    EXPECT_TRUE(Filter(dialog, WM_KEYDOWN, VK_F1));
    using Post = std::tuple<HWND, WPARAM, LPARAM>;
    EXPECT_EQ(HelpPosted(), (std::vector<Post>{{dialog, 0, 0}, {dialog, 0, 0}, {dialog, 0, 0}}));
    EXPECT_TRUE(g_next_hook.empty());
}

TEST_F(HelpFilter, TheWalkStopsAtTheFirstWindowThatIsNoChildAndNeverFollowsAnOwner) {
    // With WS_POPUP the dialog given as parent becomes the owner. GetParent returns owners as
    // well, so a walk that did not check for a child window first would run on to the dialog.
    HWND owned = make_window(0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 50, 50, 100, 100, dialog);
    HWND field = make_window(0, WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, owned, 104);
    EXPECT_TRUE(Filter(field, WM_KEYDOWN, VK_F1));
    auto posted = HelpPosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::get<0>(posted[0]), owned);
}

TEST_F(HelpFilter, EveryOtherKeyGoesOnToTheNextHook) {
    EXPECT_FALSE(Filter(edit, WM_SYSKEYDOWN, VK_F1));  // Alt+F1
    EXPECT_FALSE(Filter(edit, WM_KEYUP, VK_F1));
    EXPECT_FALSE(Filter(edit, WM_KEYDOWN, VK_F2));
    EXPECT_FALSE(Filter(edit, WM_CHAR, 'a'));
    EXPECT_EQ(g_next_hook, (std::vector<std::pair<INT, UINT>>{
                               {MSGF_DIALOGBOX, WM_SYSKEYDOWN}, {MSGF_DIALOGBOX, WM_KEYUP},
                               {MSGF_DIALOGBOX, WM_KEYDOWN}, {MSGF_DIALOGBOX, WM_CHAR}}));
    EXPECT_TRUE(HelpPosted().empty());
}

// In a menu loop F1 is neither posted nor passed on. A negative code must go straight down the
// chain by the hook convention, so the same key then reaches NextHook.
TEST_F(HelpFilter, AMenuLoopGetsZeroAndANegativeCodeGoesOn) {
    EXPECT_FALSE(Filter(edit, WM_KEYDOWN, VK_F1, MSGF_MENU));
    EXPECT_TRUE(g_next_hook.empty());
    Filter(edit, WM_KEYDOWN, VK_F1, -1);
    EXPECT_EQ(g_next_hook, (std::vector<std::pair<INT, UINT>>{{-1, WM_KEYDOWN}}));
    EXPECT_TRUE(HelpPosted().empty());
}

TEST_F(HelpFilter, F1HeldDownPostsOnceForEveryRepeat) {
    for (int i = 0; i < 4; ++i) Filter(edit, WM_KEYDOWN, VK_F1);
    EXPECT_EQ(HelpPosted().size(), 4u);
}

// Without a window there are no parents to climb, and the active window stands in.
TEST_F(HelpFilter, ARecordWithoutAWindowAsksTheActiveWindow) {
    EXPECT_TRUE(Filter(NULL, WM_KEYDOWN, VK_F1));
    auto posted = HelpPosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::get<0>(posted[0]), dialog);
}

}  // namespace
