// Windows for platform tests: a class whose procedure records every message
// and hands it to DefWindowProc, and helpers to pump the queue.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace testsupport {

struct Recorded {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

// Every message the recording windows received, in order.
std::vector<Recorded>& recorded();
std::vector<UINT> recorded_messages(HWND hwnd);
// Lets a test answer a message itself; return true to stop default handling.
extern std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> answer;

// Registers "Recorder" (once) with the given background brush.
void register_recorder(HBRUSH background = NULL);
HWND make_window(DWORD ex_style, DWORD style, int x, int y, int cx, int cy, HWND parent = NULL, WORD id = 0);

// GetMessage and DispatchMessage until the quit message or n messages.
std::vector<MSG> pump(int n);

}  // namespace testsupport
