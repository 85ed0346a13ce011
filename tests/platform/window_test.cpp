// Windows: creation and destruction messages, default handling, z-order,
// activation, painting clipped to what is visible, the pointer, the
// keyboard a field asks of the host.
#include "support/platform_test.h"
#include "support/windows.h"

#include <algorithm>

using namespace testsupport;

namespace platform {
void PrintTo(Typing typing, std::ostream* os) {
    *os << (typing == Typing::None ? "None" : typing == Typing::Text ? "Text" : "Password");
}
}  // namespace platform

namespace {

// Each test begins with a started session and a registered window class that has a white
// background brush and records the messages its windows receive. Tests make windows, act on them
// through the API, then look at the recorded messages, the queue or the pixels of the screen.
// Where a window must answer a message in its own way, a test sets the hook `answer` and clears it
// before the steps that need ordinary handling.
class Windows : public PlatformTest {
protected:
    void SetUp() override {
        Start("at 100000 key A\n");
        register_recorder((HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    platform::Pixel pixel(int x, int y) { return session->gdi.screen().at(x, y); }
};

TEST_F(Windows, CreationSendsCreateBeforeItReturnsAndDestructionSendsDestroy) {
    HWND parent = make_window(0, WS_POPUP, 0, 0, 100, 100);
    std::vector<UINT> created = recorded_messages(parent);
    ASSERT_GE(created.size(), 2u);
    EXPECT_EQ(created[0], static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(created[1], static_cast<UINT>(WM_CREATE));
    HWND child = make_window(0, WS_CHILD, 0, 0, 10, 10, parent, 5);
    // Drops the messages of creation, so that what is recorded from here on comes from the
    // destruction.
    recorded().clear();
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Recorded& r : recorded())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) seen.push_back({r.hwnd, r.message});
    // WM_DESTROY goes from parent to child, WM_NCDESTROY from child to parent: the parent gets its
    // last message only after its child is gone.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{
                        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
}

TEST_F(Windows, AWindowThatFailsItsCreationIsNotMade) {
    // Returning false leaves the message to the usual handling; returning true makes r the answer.
    // Here -1 to WM_CREATE refuses the window, so make_window gives null.
    answer = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_CREATE) return false;
        r = -1;
        return true;
    };
    EXPECT_FALSE(make_window(0, WS_POPUP, 0, 0, 10, 10));
    answer = nullptr;
    EXPECT_EQ(session->windows.window_count(), 1u);  // the desktop alone
}

TEST_F(Windows, CloseDestroysByDefault) {
    HWND w = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    SendMessage(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Windows, TheBackgroundIsErasedWithTheClassBrushWhenTheWindowIsPainted) {
    HWND w = make_window(0, WS_POPUP | WS_VISIBLE, 10, 10, 50, 50);
    ASSERT_TRUE(w);
    // Painting is done only when its messages are dispatched, so the queue is emptied before
    // pixels are read. The loop ends because handling WM_PAINT validates the window; otherwise the
    // message would keep coming back.
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    // The window covers 10 to 59 both ways, so this point is inside it and 5,5 is outside.
    EXPECT_EQ(pixel(20, 20), platform::rgb(255, 255, 255));
    EXPECT_EQ(pixel(5, 5), platform::rgb(0, 128, 128));  // the desktop
}

TEST_F(Windows, TopmostWindowsStayInFrontAndDrawingIsClippedToWhatIsVisible) {
    HWND top = make_window(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    HWND below = make_window(0, WS_POPUP | WS_VISIBLE, 25, 25, 50, 50);
    // The later window takes the activation although it opens behind the topmost one: being active
    // does not put it in front.
    EXPECT_EQ(GetActiveWindow(), below);
    // The windows overlap from 25 to 49, so 30,30 belongs to both and the one in front is found;
    // 60,60 lies only in the other.
    EXPECT_EQ(WindowFromPoint(POINT{30, 30}), top);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), below);
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    // The shared point must be white before the black fill, or finding it not black afterwards
    // would prove nothing about clipping.
    ASSERT_EQ(pixel(30, 30), platform::rgb(255, 255, 255));

    HDC hdc = GetDC(below);
    // In the window's own coordinates: on the screen this is 25 to 74, so the fill asks for the
    // overlap too.
    RECT all{0, 0, 50, 50};
    FillRect(hdc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(below, hdc);
    EXPECT_EQ(pixel(60, 60), platform::rgb(0, 0, 0));
    EXPECT_NE(pixel(30, 30), platform::rgb(0, 0, 0)) << "painted over the window in front";
    // Counts the contexts still held, so one left over from the painting above would show here as
    // well.
    EXPECT_EQ(session->gdi.live_dcs(), 0u);
}

TEST_F(Windows, AWindowThatAnswersNcActivateWithZeroKeepsTheActivation) {
    HWND first = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_EQ(GetActiveWindow(), first);
    // Only the loss of activation is refused, which is WM_NCACTIVATE with a zero wParam, and only
    // by the first window; its activation and all other messages go the usual way.
    answer = [first](HWND h, UINT msg, WPARAM w, LPARAM, LRESULT& r) {
        if (h != first || msg != WM_NCACTIVATE || w) return false;
        r = 0;
        return true;
    };
    HWND second = make_window(0, WS_POPUP | WS_VISIBLE, 10, 10, 50, 50);
    EXPECT_EQ(GetActiveWindow(), first);
    answer = nullptr;
    // The refused attempt was recorded too; clearing it leaves just the messages of the change
    // that succeeds.
    recorded().clear();
    SetActiveWindow(second);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    std::vector<UINT> lost = recorded_messages(first);
    EXPECT_EQ(lost, (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS}));
}

TEST_F(Windows, SetCursorPosIsClampedToTheScreenAndMovesAsTheUserWould) {
    HWND w = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    // 700 is held to the last column, 639, and -5 to row 0.
    SetCursorPos(700, -5);
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 639);
    EXPECT_EQ(pt.y, 0);
    MSG msg;
    // The filter passes over other waiting messages, such as the new window's painting, which
    // would otherwise make these checks depend on their order.
    ASSERT_TRUE(PeekMessage(&msg, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.lParam), 639);
    EXPECT_EQ(HIWORD(msg.lParam), 0);
    SetCursorPos(639, 0);  // no movement, no message
    EXPECT_FALSE(PeekMessage(&msg, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
}

TEST_F(Windows, AWindowAppearingUnderAStillPointerGetsItsShapeButNoMovement) {
    recorded().clear();
    // As large as the screen, so the pointer is over the window wherever it stands.
    HWND w = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    std::vector<UINT> got = recorded_messages(w);
    EXPECT_NE(std::find(got.begin(), got.end(), static_cast<UINT>(WM_SETCURSOR)), got.end());
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
}

TEST_F(Windows, EnablingRepaintsOnlyTheControlsThatLookDisabled) {
    // A saver's window disabled under its prompt keeps its picture; a
    // control drawn grey while disabled repaints itself.
    HWND top = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND button = CreateWindow("button", "&OK", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, top, (HMENU)1, NULL, NULL);
    HWND text = CreateWindow("static", "&Name", WS_CHILD | WS_VISIBLE, 10, 40, 60, 12, top, (HMENU)2, NULL, NULL);
    HWND field = CreateWindow("edit", "x", WS_CHILD | WS_VISIBLE, 10, 60, 60, 12, top, (HMENU)3, NULL, NULL);
    struct Row {
        HWND hwnd;
        bool repainted;
    } rows[] = {{top, false}, {button, true}, {text, true}, {field, true}};
    for (BOOL enable : {FALSE, TRUE}) {
        for (const Row& r : rows) {
            MSG msg;
            while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            recorded().clear();
            EnableWindow(r.hwnd, enable);
            std::vector<HWND> painted;
            while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_PAINT) painted.push_back(msg.hwnd);
                DispatchMessage(&msg);
            }
            std::vector<HWND> expected;
            if (r.repainted) expected.push_back(r.hwnd);
            EXPECT_EQ(painted, expected) << "EnableWindow(" << (r.hwnd == top ? "the window" : "a control") << ", "
                                         << enable << ")";
            std::vector<UINT> top_got = recorded_messages(top);
            EXPECT_EQ(std::count(top_got.begin(), top_got.end(), static_cast<UINT>(WM_ERASEBKGND)), 0);
        }
    }
}

TEST_F(Windows, ANumberFieldReadsAsThePlatformReadsItWithinItsRange) {
    HWND parent = make_window(0, WS_POPUP, 0, 0, 100, 100);
    // For a child window the menu argument carries its identifier, the 10 by which the dialog
    // calls below find the field.
    CreateWindow("edit", "", WS_CHILD, 0, 0, 50, 12, parent, (HMENU)10, NULL, NULL);
    // Signed text must lie in -32768 to 32767 and unsigned in 0 to 65535; outside that, or with no
    // number, the value is 0. Unsigned 65535 is accepted yet compared as -1, the same 16 bits read
    // as signed.
    struct Row {
        const char* text;
        BOOL is_signed;
        bool translated;
        INT value;
    } rows[] = {
        {"32767", TRUE, true, 32767},   {"32768", TRUE, false, 0},     {"-32768", TRUE, true, -32768},
        {"-32769", TRUE, false, 0},     {"65535", TRUE, false, 0},     {"-65535", TRUE, false, 0},
        {"65535", FALSE, true, -1},     {"65536", FALSE, false, 0},    {"-1", FALSE, false, 0},
        {" 12 ", TRUE, true, 12},       {"1 2", TRUE, false, 0},       {"", TRUE, false, 0},
        {"-", TRUE, false, 0},          {"99999999999", FALSE, false, 0},
    };
    for (const Row& r : rows) {
        SetDlgItemText(parent, 10, r.text);
        // Starts as neither TRUE nor FALSE; if the call left it untouched, the rows that expect a
        // refusal would fail.
        BOOL ok = 7;
        INT value = static_cast<INT>(GetDlgItemInt(parent, 10, &ok, r.is_signed));
        EXPECT_EQ(ok != 0, r.translated) << "\"" << r.text << "\" " << (r.is_signed ? "signed" : "unsigned");
        EXPECT_EQ(value, r.value) << "\"" << r.text << "\" " << (r.is_signed ? "signed" : "unsigned");
    }
}

// A host whose keyboard is on its screen: what it was told to show.
class TouchHost : public platform::Backend {
public:
    platform::Size screen_size() const override { return {640, 480}; }
    platform::Millis now() override { return 0; }
    std::optional<platform::InputEvent> poll() override { return std::nullopt; }
    void wait(std::optional<platform::Millis>) override { throw platform::RunStopped{3, "nothing to wait for"}; }
    void present(const platform::Screen&, const platform::Region&) override {}
    void warp_cursor(platform::Point) override {}
    void show_cursor(bool) override {}
    bool play_sound(std::span<const BYTE>) override { return true; }
    void stop_sound() override {}
    void show_keyboard(platform::Typing typing) override { shown.push_back(typing); }

    std::vector<platform::Typing> shown;
};

class Keyboard : public PlatformTest {};

TEST_F(Keyboard, IsShownWhileAFieldHasTheFocusForAPasswordAsOneAndPutAwayWhenItLosesItOrGoes) {
    using platform::Typing;
    auto owned = std::make_unique<TouchHost>();
    TouchHost* host = owned.get();
    StartWith(std::move(owned));
    register_recorder();
    HWND parent = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND text = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, parent, (HMENU)10, NULL, NULL);
    HWND secret = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 0, 20, 50, 12, parent, (HMENU)11, NULL, NULL);
    HWND button = CreateWindow("button", "OK", WS_CHILD | WS_VISIBLE, 0, 40, 50, 14, parent, (HMENU)IDOK, NULL, NULL);
    struct Step {
        const char* what;
        HWND focus;  // none: the parent destroyed
        std::vector<Typing> shown;
    } steps[] = {
        {"a field", text, {Typing::Text}},
        {"a password field", secret, {Typing::None, Typing::Password}},
        {"a button", button, {Typing::None}},
        {"the field again", text, {Typing::Text}},
        {"the field destroyed with its dialog", nullptr, {Typing::None}},
    };
    for (const Step& step : steps) {
        host->shown.clear();
        if (step.focus) SetFocus(step.focus);
        else DestroyWindow(parent);
        EXPECT_EQ(host->shown, step.shown) << step.what;
    }
}

}  // namespace
