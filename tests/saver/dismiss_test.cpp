// The saver window's rules: what ends the saver, what it refuses, and how a
// refused password leaves it.
#include "saver/skeleton/scrnsave.h"
#include "saver/zembrast/zembrast.h"
#include "support/platform_test.h"

using namespace testsupport;

namespace {

class Dismiss : public PlatformTest {
protected:
    void SetUp() override {
        Start();
        hMainInstance = session->task.instance();
        LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
    }

    void Protect() { write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n"); }

    void Open() {
        ASSERT_TRUE(AppInit(hMainInstance, NULL, SW_SHOWNORMAL, (LPSTR) "/s"));
        Dispatch();
    }

    // Handles what is queued, as the saver's loop would.
    void Dispatch() {
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    void MoveTo(int x, int y) {
        SetCursorPos(static_cast<INT>(x), static_cast<INT>(y));
        Dispatch();
    }

    bool Running() { return IsWindow(hMainWindow); }
    std::size_t Prompts() { return Calls("DialogBox").size(); }
};

TEST_F(Dismiss, AMovementEndsTheSaverOnlyMoreThanThreePixelsFromTheFirst) {
    struct Row {
        int dx, dy;
        bool ends;
    };
    const Row rows[] = {{2, 1, false}, {3, 0, false}, {-1, -2, false}, {2, 2, true}, {-4, 0, true}, {0, 4, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE("movement " + std::to_string(r.dx) + ", " + std::to_string(r.dy));
        TearDown();
        SetUp();
        Open();
        MoveTo(5, 5);  // far from where the pointer was: only recorded
        EXPECT_TRUE(Running());
        MoveTo(5 + r.dx, 5 + r.dy);
        EXPECT_EQ(Running(), !r.ends);
    }
}

TEST_F(Dismiss, SmallMovementsAddUpFromTheFirstPlace) {
    Open();
    MoveTo(100, 100);
    for (int x = 101; x <= 103; ++x) {
        MoveTo(x, 100);
        EXPECT_TRUE(Running()) << x;
    }
    MoveTo(104, 100);
    EXPECT_FALSE(Running());
}

TEST_F(Dismiss, ADeactivationCountsAsAMovement) {
    Open();
    SendMessage(hMainWindow, WM_ACTIVATE, WA_INACTIVE, 0);  // records where the pointer is
    EXPECT_TRUE(Running());
    MoveTo(322, 241);
    EXPECT_TRUE(Running());
    // The pointer moves on without a movement message; a deactivation then ends it.
    SetCursorPos(330, 240);
    MSG msg;
    while (PeekMessage(&msg, hMainWindow, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
    SendMessage(hMainWindow, WM_ACTIVATEAPP, FALSE, 0);
    Dispatch();
    EXPECT_FALSE(Running());
}

TEST_F(Dismiss, AnyKeyEndsTheSaverAndKeyUpsAndCharactersDoNot) {
    const std::pair<UINT, WPARAM> passive[] = {{WM_KEYUP, 'A'}, {WM_CHAR, 'a'}, {WM_SYSKEYUP, VK_MENU},
                                               {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, 0}};
    const std::pair<UINT, WPARAM> ending[] = {{WM_KEYDOWN, 'A'}, {WM_SYSKEYDOWN, VK_MENU}, {WM_KEYDOWN, VK_F1}};
    for (const auto& [msg, key] : ending) {
        TearDown();
        SetUp();
        Open();
        for (const auto& [pmsg, pkey] : passive) SendMessage(hMainWindow, pmsg, pkey, 0);
        Dispatch();
        EXPECT_TRUE(Running());
        SendMessage(hMainWindow, msg, key, 0);
        Dispatch();
        EXPECT_FALSE(Running()) << "message " << msg;
    }
}

TEST_F(Dismiss, AButtonMovesThePointerOffItsPlaceFirst) {
    const struct {
        int x, y;
        UINT button;
        int end_x, end_y;
    } rows[] = {{100, 100, WM_LBUTTONDOWN, 101, 99}, {639, 479, WM_RBUTTONDOWN, 638, 478}, {10, 0, WM_MBUTTONDOWN, 11, 0}};
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        Open();
        MoveTo(r.x, r.y);
        SendMessage(hMainWindow, r.button, 0, 0);
        POINT pt;
        GetCursorPos(&pt);
        EXPECT_EQ(pt.x, r.end_x);
        EXPECT_EQ(pt.y, r.end_y);
        Dispatch();
        EXPECT_FALSE(Running());
    }
}

TEST_F(Dismiss, CloseAndScreenSaveCommandsAreIgnoredAndOthersPassOn) {
    Open();
    EXPECT_EQ(SendMessage(hMainWindow, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(SendMessage(hMainWindow, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    Dispatch();
    EXPECT_TRUE(Running());
    // A command that differs in a low bit is another command: the default
    // handling reads 0xF061 as Close.
    SendMessage(hMainWindow, WM_SYSCOMMAND, SC_CLOSE | 1, 0);
    EXPECT_FALSE(Running());
}

TEST_F(Dismiss, TheWindowKeepsTheActivationWhileNoCheckRuns) {
    Open();
    EXPECT_EQ(SendMessage(hMainWindow, WM_NCACTIVATE, FALSE, 0), 0);
    EXPECT_EQ(SendMessage(hMainWindow, WM_NCACTIVATE, TRUE, 0), TRUE);
}

TEST_F(Dismiss, AfterAGrantedDismissalFurtherInputDoesNothing) {
    Open();
    SendMessage(hMainWindow, WM_KEYDOWN, 'A', 0);
    SendMessage(hMainWindow, WM_KEYDOWN, 'B', 0);
    SendMessage(hMainWindow, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(Calls("PostMessage").size(), 1u);
    EXPECT_EQ(SendMessage(hMainWindow, WM_NCACTIVATE, FALSE, 0), TRUE);  // now it lets go
    Dispatch();
    EXPECT_FALSE(Running());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(Dismiss, ARefusedMovementStartsAFreshReferenceButARefusedKeyKeepsTheOld) {
    Protect();
    Open();
    MoveTo(100, 100);
    MoveTo(110, 100);  // prompts; the prompt cannot be shown here, which refuses
    EXPECT_EQ(Prompts(), 1u);
    EXPECT_TRUE(Running());
    EXPECT_EQ(GetFocus(), hMainWindow);
    MoveTo(200, 200);  // only recorded
    EXPECT_EQ(Prompts(), 1u);
    MoveTo(204, 200);
    EXPECT_EQ(Prompts(), 2u);

    MoveTo(300, 300);  // recorded afresh after the refusal
    SendMessage(hMainWindow, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(Prompts(), 3u);
    MoveTo(310, 300);  // the place recorded before the key still counts
    EXPECT_EQ(Prompts(), 4u);
    EXPECT_TRUE(Running());
}

TEST_F(Dismiss, TheProtectionFlagIsReadAfreshAtEveryDismissal) {
    Open();
    Protect();  // set after the window read its settings
    SendMessage(hMainWindow, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(Prompts(), 1u);
    EXPECT_TRUE(Running());
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nPWProtected=0\n");
    SendMessage(hMainWindow, WM_KEYDOWN, 'A', 0);
    Dispatch();
    EXPECT_FALSE(Running());
}

}  // namespace
