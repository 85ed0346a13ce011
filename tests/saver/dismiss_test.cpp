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

// A granted dismissal holds for the rest of the process, so each row of
// these tables runs as a test of its own.
struct Movement {
    int dx, dy;
    bool ends;
};

void PrintTo(const Movement& m, std::ostream* os) { *os << m.dx << "," << m.dy; }

class DismissByMovement : public Dismiss, public ::testing::WithParamInterface<Movement> {};

TEST_P(DismissByMovement, OnlyMoreThanThreePixelsFromTheFirstPlaceEndsTheSaver) {
    const Movement& r = GetParam();
    Open();
    MoveTo(5, 5);  // far from where the pointer was: only recorded
    EXPECT_TRUE(Running());
    MoveTo(5 + r.dx, 5 + r.dy);
    EXPECT_EQ(Running(), !r.ends);
}

INSTANTIATE_TEST_SUITE_P(Rows, DismissByMovement,
                         ::testing::Values(Movement{2, 1, false}, Movement{3, 0, false}, Movement{-1, -2, false},
                                           Movement{2, 2, true}, Movement{-4, 0, true}, Movement{0, 4, true},
                                           Movement{0, -4, true}, Movement{-1, -3, true}),
                         [](const auto& info) {
                             auto n = [](int v) { return (v < 0 ? "minus" : "") + std::to_string(v < 0 ? -v : v); };
                             return "by_" + n(info.param.dx) + "_" + n(info.param.dy);
                         });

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

struct Trigger {
    UINT message;
    WPARAM key;
};

void PrintTo(const Trigger& t, std::ostream* os) { *os << t.message << ":" << t.key; }

class DismissByKey : public Dismiss, public ::testing::WithParamInterface<Trigger> {};

TEST_P(DismissByKey, AnyKeyEndsTheSaverAndKeyUpsAndCharactersDoNot) {
    const std::pair<UINT, WPARAM> passive[] = {{WM_KEYUP, 'A'}, {WM_CHAR, 'a'}, {WM_SYSKEYUP, VK_MENU},
                                               {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, 0}, {WM_RBUTTONDBLCLK, 0}};
    Open();
    for (const auto& [msg, key] : passive) SendMessage(hMainWindow, msg, key, 0);
    Dispatch();
    EXPECT_TRUE(Running());
    SendMessage(hMainWindow, GetParam().message, GetParam().key, 0);
    Dispatch();
    EXPECT_FALSE(Running());
}

INSTANTIATE_TEST_SUITE_P(Rows, DismissByKey,
                         ::testing::Values(Trigger{WM_KEYDOWN, 'A'}, Trigger{WM_SYSKEYDOWN, VK_MENU},
                                           Trigger{WM_KEYDOWN, VK_F1}),
                         [](const auto& info) {
                             return (info.param.message == WM_KEYDOWN ? "key_" : "syskey_") +
                                    std::to_string(info.param.key);
                         });

struct Press {
    int x, y;
    UINT button;
    int end_x, end_y;
};

void PrintTo(const Press& p, std::ostream* os) { *os << p.button << "@" << p.x << "," << p.y; }

class DismissByButton : public Dismiss, public ::testing::WithParamInterface<Press> {};

TEST_P(DismissByButton, AButtonMovesThePointerOffItsPlaceFirst) {
    const Press& r = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Rows, DismissByButton,
                         ::testing::Values(Press{100, 100, WM_LBUTTONDOWN, 101, 99},
                                           Press{639, 479, WM_RBUTTONDOWN, 638, 478},  // the corner: back to the left
                                           Press{639, 100, WM_LBUTTONDOWN, 639, 99},   // one edge: still right
                                           Press{100, 479, WM_LBUTTONDOWN, 101, 478},  // the other: still right
                                           Press{10, 0, WM_MBUTTONDOWN, 11, 0}),
                         [](const auto& info) {
                             return "at_" + std::to_string(info.param.x) + "_" + std::to_string(info.param.y);
                         });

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
    EXPECT_EQ(Calls("PostQuitMessage"), (std::vector<std::string>{"PostQuitMessage 0"}));
}

// Each prompt of these is cancelled with Escape, the next at the next
// millisecond: the clock moves on only while the prompt waits for input.
const char* kCancelPrompts = "at 1 key Escape\nat 2 key Escape\nat 3 key Escape\nat 4 key Escape\n";

TEST_F(Dismiss, ARefusedMovementStartsAFreshReferenceButARefusedKeyKeepsTheOld) {
    TearDown();
    Start(kCancelPrompts);
    hMainInstance = session->task.instance();
    LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
    Protect();
    Open();
    MoveTo(100, 100);
    MoveTo(110, 100);  // prompts; Escape cancels it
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
    TearDown();
    Start(kCancelPrompts);
    hMainInstance = session->task.instance();
    LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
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
