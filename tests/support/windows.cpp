/*
 * Gives platform tests windows whose messages land in one shared log. The class must be registered
 * before make_window, which creates windows by its name. A message dispatched by pump, or sent
 * directly, reaches RecorderProc, which logs it, offers it to answer and otherwise leaves it to
 * the default procedure.
 */
#include "support/windows.h"

#include <algorithm>

namespace testsupport {

std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> answer;

std::vector<Recorded>& recorded() {
    static std::vector<Recorded> log;
    return log;
}

std::vector<UINT> recorded_messages(HWND hwnd) {
    std::vector<UINT> out;
    for (const Recorded& r : recorded())
        if (r.hwnd == hwnd) out.push_back(r.message);
    return out;
}

static LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Logged before answer runs, so messages a test answers itself are in the log too, ahead of
    // those its answer sends.
    recorded().push_back({hwnd, msg, wParam, lParam, GetTickCount()});
    LRESULT result = 0;
    if (answer && answer(hwnd, msg, wParam, lParam, result)) return result;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void register_recorder(HBRUSH background) {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.hbrBackground = background;
    wc.lpszClassName = "Recorder";
    RegisterClass(&wc);
}

HWND make_window(DWORD ex_style, DWORD style, int x, int y, int cx, int cy, HWND parent, WORD id) {
    return CreateWindowEx(ex_style, "Recorder", "", style, static_cast<INT>(x), static_cast<INT>(y),
                          static_cast<INT>(cx), static_cast<INT>(cy), parent, HMENU(id), NULL, NULL);
}

std::vector<MSG> pump(int n) {
    std::vector<MSG> got;
    MSG msg;
    // The size is tested first because GetMessage blocks on an empty queue. The quit message ends
    // the loop and is not among those returned.
    while (static_cast<int>(got.size()) < n && GetMessage(&msg, NULL, 0, 0)) {
        got.push_back(msg);
        DispatchMessage(&msg);
    }
    return got;
}

}  // namespace testsupport
