// The spin arrow control "cpArrow": a half held down reports to the parent
// as a vertical scroll bar does, once at once, again after 400 ms and every
// 100 ms from then on, and SB_ENDSCROLL when let go.
#include "saver/skeleton/scrnsave.h"
#include "support/platform_test.h"
#include "support/windows.h"

using namespace testsupport;

namespace {

class SpinArrow : public PlatformTest {
protected:
    void SetUp() override {
        Start("at 100000 move 1 1\n");
        register_recorder();
        ASSERT_TRUE(RegisterArrowClass(session->task.instance()));
        parent = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        arrow = CreateWindow("cpArrow", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 40, parent, HMENU(5),
                             session->task.instance(), NULL);
        ASSERT_TRUE(arrow);
    }

    // The parent's scroll reports, each as (code, time), for a half held
    // down for so many ticks of the arrow's timer.
    std::vector<std::pair<WPARAM, DWORD>> Hold(int y, int ticks) {
        recorded().clear();
        SendMessage(arrow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
        MSG msg;
        for (int seen = 0; seen < ticks && GetMessage(&msg, NULL, 0, 0);) {
            if (msg.message == WM_TIMER && msg.hwnd == arrow) ++seen;
            DispatchMessage(&msg);
        }
        SendMessage(arrow, WM_LBUTTONUP, 0, MAKELPARAM(5, y));
        std::vector<std::pair<WPARAM, DWORD>> out;
        for (const Recorded& r : recorded())
            if (r.hwnd == parent && r.message == WM_VSCROLL) {
                EXPECT_EQ(HIWORD(r.lParam), static_cast<WORD>(arrow.value)) << "not the arrow's report";
                out.push_back({r.wParam, r.time});
            }
        return out;
    }

    HWND parent, arrow;
};

TEST_F(SpinArrow, AHalfHeldRepeatsAfter400MsThenEvery100AndEndsWhenLetGo) {
    DWORD t = GetTickCount();
    using Reports = std::vector<std::pair<WPARAM, DWORD>>;
    EXPECT_EQ(Hold(5, 3), (Reports{{SB_LINEUP, t}, {SB_LINEUP, t + 400}, {SB_LINEUP, t + 500}, {SB_LINEUP, t + 600},
                                   {SB_ENDSCROLL, t + 600}}));
    t = GetTickCount();
    EXPECT_EQ(Hold(35, 1), (Reports{{SB_LINEDOWN, t}, {SB_LINEDOWN, t + 400}, {SB_ENDSCROLL, t + 400}}));
}

TEST_F(SpinArrow, LetGoTheTimerStops) {
    Hold(5, 1);
    // Nothing is due any more but the script's far move.
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, arrow, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    SetTimer(parent, 9, 1000, NULL);
    ASSERT_TRUE(GetMessage(&msg, NULL, WM_TIMER, WM_TIMER));
    EXPECT_EQ(msg.hwnd, parent) << "the arrow's timer still runs";
}

}  // namespace
