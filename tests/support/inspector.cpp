/*
 * Runs a queue of callbacks from a message filter hook: look_on_f12 stores them and starts the
 * count at zero, and F12 in a dialog's loop takes the next.
 */
#include "support/inspector.h"

namespace testsupport {

namespace {

std::vector<std::function<void(HWND)>> g_looks;
std::size_t g_looked = 0;

LRESULT CALLBACK Inspector(INT code, WPARAM, LPMSG msg) {
    if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F12 && g_looked < g_looks.size())
        g_looks[g_looked++](GetActiveWindow());
    // Zero lets the dialog go on to handle the message itself.
    return 0;
}

}  // namespace

void look_on_f12(std::vector<std::function<void(HWND)>> looks) {
    g_looks = std::move(looks);
    g_looked = 0;
    SetWindowsHook(WH_MSGFILTER, Inspector);
}

::testing::AssertionResult EveryLookTaken() {
    if (g_looked == g_looks.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the script pressed F12 " << g_looked << " times; the test looks "
                                         << g_looks.size() << " times";
}

}  // namespace testsupport
