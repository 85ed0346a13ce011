// The route of events through the platform, in the trace when
// ZEMBRAST_TRACE_LEVEL is "route": what the backend gave, the message made
// of it, the filter it passed and the procedure that took it, each written
// when it happens, so before the calls it caused (a call's own line is
// written when its result is known).  A route line has ">" where a call
// line has its function:
//
//     1000 > event key-down 65
//     1000 > message 0x0002 WM_KEYDOWN 65 0x001E0001
//     1000 > window 0x0002 "WindowsScreenSaverClass" WM_KEYDOWN 65 0x001E0001
//     1000 PostQuitMessage 0
//
//   event    a backend event as the platform got it (key-down vk, key-up
//            vk, char ch, move x y, button-down/up left|right|middle x y,
//            wheel notches, focus-lost, focus-gained, close, terminate,
//            screen-resized), or a timer that fell due (tick hwnd id due)
//   message  a message taken off the queue: window, message, wParam, lParam
//   filter   the message filter it goes through (hook code, window,
//            message); "filter <code> took it" when a hook kept it
//   window   a window procedure called: window, class, message, wParam, lParam
//   dialog   a dialog procedure called: dialog, template, message, wParam, lParam
//   timer-proc  a timer's own procedure called: window, id
//   held     the event above dropped: the wait after a wrong password
//            lasts until then (ms)
//
// What is typed into a password field shows that a key went there, never
// which: its keys and characters are written as "***", as the calls write
// a password, and the lines of Shift, Caps Lock and keys let go, which
// would tell a letter's case, are left out.  Off, each place costs one
// test of a flag.
#pragma once

#include "backends/backend.h"
#include "base/clock.h"

#include <windows.h>

#include <string>

namespace platform::trace {

namespace detail {
extern bool g_route;
}
inline bool route_on() { return detail::g_route; }
void set_route(bool on);

// Whether the keys typed now go to a password field: the focus or the
// window the last key's character is owed to.
bool typing_secret(HWND char_target);

void route_event(const InputEvent& ev, bool secret);
void route_tick(HWND hwnd, UINT id, Millis due);
void route_message(const MSG& m);
void route_filter(INT code, const MSG& m);
void route_filter_took(INT code, const MSG& m);
void route_window(HWND hwnd, const char* class_name, WNDPROC proc, UINT msg, WPARAM wParam, LPARAM lParam);
void route_dialog(HWND hwnd, const std::string& name, UINT msg, WPARAM wParam, LPARAM lParam);
void route_timer_proc(HWND hwnd, UINT id);
void route_held(Millis until);

// "WM_KEYDOWN"; a registered message's text, quoted; else the number in
// 0x hex.
std::string message_name(UINT msg);

}  // namespace platform::trace
