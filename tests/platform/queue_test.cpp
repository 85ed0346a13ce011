// The message model: one queue; posted messages, then input, then paint and
// timer messages made only when nothing else waits; GetMessage sleeps in the
// backend until input or the next tick.
#include "support/platform_test.h"
#include "support/windows.h"

#include <deque>

using namespace testsupport;

namespace {

// Messages are pulled through pump or GetMessage and compared by kind, order and time. Most tests
// take their input and clock from a script given to Start; those that must place the clock
// themselves, or see what the backend was told, hand a ManualClock to StartWith. The session must
// be started before any window, timer or cursor call, and the desktop is validated where its own
// painting would otherwise count among the messages pumped.
class Queue : public PlatformTest {};

TEST_F(Queue, PostedMessagesComeBeforeInputAndInputBeforePaintAndTimers) {
    // The key at 0 is due at once and gives a down and an up; the move at 100000 lies far past the
    // second tick at 20, so it cannot get among the seven messages.
    Start("at 0 key A\nat 100000 move 1 1\n");
    register_recorder();
    HWND w = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    ValidateRect(GetDesktopWindow(), NULL);
    SetTimer(w, 1, 10, NULL);
    // Posted after the window was shown and the timer set, yet expected first: the kind of a
    // message decides its turn, not the order of these calls.
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    std::vector<UINT> order;
    for (const MSG& m : pump(7)) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_KEYUP, WM_PAINT, WM_TIMER, WM_TIMER}));
}

TEST_F(Queue, GetMessageSleepsUntilTheNextTickIsDue) {
    Start("at 100000 key A\n");
    register_recorder();
    HWND w = make_window(0, WS_POPUP, 0, 0, 10, 10);
    ValidateRect(GetDesktopWindow(), NULL);
    SetTimer(w, 7, 250, NULL);
    std::vector<MSG> got = pump(3);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(got[i].wParam, 7u);
        // Times run 250, 500, 750: each tick is counted from the one before it, with no drift.
        EXPECT_EQ(got[i].time, 250u * (i + 1));
    }
}

TEST_F(Queue, InputDueAtATimeComesBeforeTheTickDueThen) {
    Start("at 100 move 10 10\nat 100 move 20 20\nat 100 move 30 30\nat 100000 move 1 1\n");
    register_recorder();
    HWND w = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    // The window is visible and so has painting due; without this a WM_PAINT would come among the
    // four messages.
    ValidateRect(w, NULL);
    ValidateRect(GetDesktopWindow(), NULL);
    SetTimer(w, 1, 100, NULL);
    std::vector<UINT> order;
    for (const MSG& m : pump(4)) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_TIMER}));
}

// A clock that the test sets, to stand for a program that was busy.
class ManualClock : public platform::Backend {
public:
    platform::Size screen_size() const override { return {64, 64}; }
    platform::Millis now() override { return clock; }
    std::optional<platform::InputEvent> poll() override { return std::nullopt; }
    // A queue that waits for a time already come would wait for ever: the
    // test fails at once and says so.
    void wait(std::optional<platform::Millis> deadline) override {
        if (!deadline) throw platform::RunStopped{3, "nothing to wait for"};
        if (*deadline <= clock && ++waits_in_vain > 100) {
            ADD_FAILURE() << "GetMessage waits again and again for " << *deadline << ", a time the clock (" << clock
                          << ") has reached: the tick due then never comes";
            throw platform::RunStopped{3, "a wait for a time already come"};
        }
        clock = std::max(clock, *deadline);
    }
    void present(const platform::Screen&, const platform::Region&) override {}
    void warp_cursor(platform::Point) override {}
    void show_cursor(bool visible) override { cursor_visible = visible; }
    bool play_sound(std::span<const BYTE>) override { return true; }
    void stop_sound() override {}

    platform::Millis clock = 0;
    bool cursor_visible = true;
    int waits_in_vain = 0;
};

TEST_F(Queue, ATickMissedWhileBusyComesOnceAndTheNextOneAFullIntervalLater) {
    auto owned = std::make_unique<ManualClock>();
    // Ownership moves away in the next line; this plain pointer stays usable only as long as the
    // session keeps the backend.
    ManualClock* clock = owned.get();
    StartWith(std::move(owned));
    register_recorder();
    HWND w = make_window(0, WS_POPUP, 0, 0, 10, 10);
    ValidateRect(GetDesktopWindow(), NULL);
    SetTimer(w, 1, 10, NULL);
    clock->clock = 1000;  // a hundred intervals went by without a GetMessage
    std::vector<MSG> got = pump(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].time, 1000u);
    // The tick was due at 10 but is taken at 1000, and the next is 1000 + 10, not one of the
    // ninety-nine that went by.
    EXPECT_EQ(got[1].time, 1010u);
}

// 49.7 days into a run the module's 32-bit clock wraps; the platform's does
// not: the timer goes on a tick an interval, the ticks' times wrapping.
TEST_F(Queue, TimersKeepTheirPeriodAcrossTheWrapOfTheTickCount) {
    auto owned = std::make_unique<ManualClock>();
    ManualClock* clock = owned.get();
    // Set before the start, so the session begins 25 ms short of the wrap: the first tick at 10
    // gives 0xFFFFFFFF - 14, and the third, at 30, gives 5.
    clock->clock = 0xFFFFFFFFull - 24;
    StartWith(std::move(owned));
    register_recorder();
    HWND w = make_window(0, WS_POPUP, 0, 0, 10, 10);
    ValidateRect(GetDesktopWindow(), NULL);
    SetTimer(w, 1, 10, NULL);
    std::vector<DWORD> times;
    for (const MSG& m : pump(5)) times.push_back(m.time);
    EXPECT_EQ(times, (std::vector<DWORD>{0xFFFFFFFFu - 14, 0xFFFFFFFFu - 4, 5, 15, 25}));
    EXPECT_EQ(GetTickCount(), 25u);
    EXPECT_EQ(clock->clock, 0x100000000ull + 25);
}

// Input a backend still holds: like a display's, its wait returns at once
// while there is some.  Waits beyond a bound end the run: the queue spins.
class HeldInput : public ManualClock {
public:
    std::optional<platform::InputEvent> poll() override {
        if (held.empty()) return std::nullopt;
        platform::InputEvent e = held.front();
        held.pop_front();
        return e;
    }
    void wait(std::optional<platform::Millis> deadline) override {
        if (++waits > 100) throw platform::RunStopped{3, "the queue waits again and again"};
        if (held.empty()) ManualClock::wait(deadline);
    }
    std::deque<platform::InputEvent> held;
    int waits = 0;
};

TEST_F(Queue, AGetMessageForOneWindowSleepsThoughInputWaitsForAnother) {
    auto owned = std::make_unique<HeldInput>();
    HeldInput* backend = owned.get();
    for (auto type : {platform::InputEvent::Type::KeyDown, platform::InputEvent::Type::KeyUp}) {
        platform::InputEvent key;
        key.type = type;
        key.vk = 'A';
        backend->held.push_back(key);
    }
    StartWith(std::move(owned));
    register_recorder();
    HWND ticking = make_window(0, WS_POPUP, 0, 0, 10, 10);
    HWND focused = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    ASSERT_EQ(GetFocus(), focused);
    ValidateRect(focused, NULL);
    ValidateRect(GetDesktopWindow(), NULL);
    SetTimer(ticking, 1, 50, NULL);
    MSG msg{};
    try {
        GetMessage(&msg, ticking, 0, 0);
    } catch (const platform::RunStopped& stopped) {
        FAIL() << stopped.message << " (" << backend->waits << " waits)";
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.time, 50u);
    EXPECT_LE(backend->waits, 2);
    // What waited for the other window is there, in its order.
    std::vector<UINT> rest;
    while (PeekMessage(&msg, focused, 0, 0, PM_REMOVE)) rest.push_back(msg.message);
    EXPECT_EQ(rest, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(Queue, SetCursorNullHidesThePointer) {
    auto owned = std::make_unique<ManualClock>();
    ManualClock* backend = owned.get();
    StartWith(std::move(owned));
    SetCursor(NULL);
    EXPECT_FALSE(backend->cursor_visible);
    SetCursor(LoadCursor(NULL, IDC_ARROW));
    EXPECT_TRUE(backend->cursor_visible);
}

TEST_F(Queue, RegisteredMessagesAreNumberedFrom0xC000OnePerText) {
    Start();
    UINT first = RegisterWindowMessage("ScreenSaver.ZEMBRAST");
    EXPECT_EQ(first, 0xC000u);
    // The same text in another case gets the same number and uses up none, so the next new text
    // gets 0xC001.
    EXPECT_EQ(RegisterWindowMessage("screensaver.zembrast"), first);
    EXPECT_EQ(RegisterWindowMessage("Another"), 0xC001u);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(Queue, TheQuitMessageEndsGetMessageWithItsCode) {
    Start();
    PostQuitMessage(7);
    MSG msg;
    // FALSE ends a message loop, but the message is still filled in, the exit code in wParam.
    EXPECT_FALSE(GetMessage(&msg, NULL, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
