// DefWindowProc: what a window does with a message its own procedure
// leaves to the platform.
#include "session.h"
#include "user/input.h"
#include "user/metrics.h"

#include <cstring>

using platform::session;

namespace {

// Falls back to the handle it was given when no top-level window is found, so callers have a
// handle to send to.
HWND top_level(HWND hwnd) {
    platform::user::Window* w = session().windows.top_level_of(session().windows.get(hwnd));
    return w ? w->handle : hwnd;
}

// The rectangle starts at 0,0 because the device context draws in client coordinates, while
// w.client is on the screen. Without a class brush the answer 0 says that nothing was erased.
LRESULT erase_background(platform::user::Window& w, HDC hdc) {
    HBRUSH brush = w.wclass->background;
    if (!brush) return 0;
    RECT rc = platform::Rect{0, 0, w.client.width(), w.client.height()}.to_win16();
    FillRect(hdc, &rc, brush);
    return 1;
}

// The keys that make system commands: Alt+F4 closes, Alt+Esc and
// Alt+Shift+Esc switch windows, Ctrl+Esc asks for the task list.
void system_key(HWND hwnd, UINT msg, WPARAM vk, LPARAM lParam) {
    // Bit 29 of lParam is set while Alt is down. WM_SYSKEYDOWN can come without it, as for F10
    // alone, so the message is not proof enough.
    bool alt = msg == WM_SYSKEYDOWN && (lParam & (1L << 29));
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    WPARAM command = 0;
    if (alt && vk == VK_SPACE) command = SC_KEYMENU;
    else if (alt && vk == VK_F4) command = SC_CLOSE;
    else if (alt && vk == VK_ESCAPE) command = shift ? SC_PREVWINDOW : SC_NEXTWINDOW;
    else if (!alt && ctrl && vk == VK_ESCAPE) command = SC_TASKLIST;
    // The key may have gone to a child, but the command concerns its top-level window. Sending it
    // lets that window's procedure see WM_SYSCOMMAND first; left alone, it comes back to
    // system_command.
    if (command) SendMessage(top_level(hwnd), WM_SYSCOMMAND, command, 0);
}

void system_command(HWND hwnd, WPARAM command) {
    auto& wm = session().windows;
    // A command greyed in the system menu does nothing, by the keys either.
    if (!session().menus.enabled(hwnd, command)) return;
    // The low four bits of a system command are for the system's own use and are masked off before
    // comparing.
    switch (command & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW: {
            // The next enabled top-level window in the z-order, or the last.
            auto tops = wm.top_level();
            std::vector<HWND> candidates;
            for (platform::user::Window* t : tops)
                if (t->visible() && t->enabled()) candidates.push_back(t->handle);
            // With fewer than two candidates there is nothing to switch to, and candidates[1]
            // would not exist.
            if (candidates.size() < 2) break;
            HWND target = (command & 0xFFF0) == SC_NEXTWINDOW ? candidates.back() : candidates[1];
            wm.activate(target, WA_ACTIVE);
            break;
        }
        case SC_KEYMENU:
        case SC_MOUSEMENU:
            session().menus.track_system_menu(top_level(hwnd));
            break;
        default:
            // No task list, no screen saver of the platform's own, no sizing.
            break;
    }
}

}  // namespace

LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto& wm = session().windows;
    platform::user::Window* w = wm.get(hwnd);
    if (!w) return 0;
    switch (uMsg) {
        case WM_NCCREATE:
            return TRUE;
        // Destroying is the default answer; a window that wants to ask first handles WM_CLOSE and
        // does not pass it on.
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return erase_background(*w, HDC(wParam));
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The empty pair marks the window as painted; without it the update region would stay
            // and WM_PAINT would keep coming.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCPAINT:
            session().windows.paint_frame(hwnd);
            return 0;
        case WM_NCHITTEST: {
            platform::Point p{static_cast<INT>(LOWORD(lParam)), static_cast<INT>(HIWORD(lParam))};
            if (w->client.contains(p)) return HTCLIENT;
            // WS_CAPTION is two style bits, and one of them alone is just a border, hence the
            // comparison with the whole mask.
            if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < w->client.top && p.y >= w->rect.top) {
                // The system menu box takes one caption height from the client's left edge: with
                // the edge at 100 and a height of 20, x below 120 is the box.
                bool box = (w->style & WS_SYSMENU) && p.x < w->client.left + GetSystemMetrics(SM_CYCAPTION);
                return box ? HTSYSMENU : HTCAPTION;
            }
            return w->rect.contains(p) ? HTBORDER : HTNOWHERE;
        }
        case WM_SETCURSOR: {
            // The parent is asked first and may set the cursor for its children; a nonzero answer
            // ends the matter.
            if (w->is_child() && w->parent && SendMessage(w->parent->handle, WM_SETCURSOR, wParam, lParam)) return TRUE;
            // The parent's procedure may have destroyed this window, so w is looked up again
            // before use.
            if ((w = wm.get(hwnd)) == nullptr) return 0;
            if (static_cast<INT>(LOWORD(lParam)) == HTCLIENT) {
                if (w->wclass->cursor) {
                    SetCursor(w->wclass->cursor);
                    return TRUE;
                }
                return FALSE;
            }
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return FALSE;
        }
        case platform::user::WM_MOUSEWHEEL:
            // The wheel climbs from child to parent until a procedure handles it or a window that
            // is not a child is reached.
            if (w->is_child() && w->parent) return SendMessage(w->parent->handle, uMsg, wParam, lParam);
            return 0;
        case WM_MOUSEACTIVATE:
            if (w->is_child() && w->parent) {
                // A parent's nonzero answer wins, so a top-level window decides for the children
                // that leave the question to it.
                if (LRESULT r = SendMessage(w->parent->handle, WM_MOUSEACTIVATE, wParam, lParam)) return r;
            }
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            if (wParam != WA_INACTIVE) {
                HWND focus = wm.focus();
                // The focus stays where it is when this window or one of its children already has
                // it.
                if (focus != hwnd && !IsChild(hwnd, focus)) wm.set_focus(hwnd);
            }
            return 0;
        case WM_NCACTIVATE:
            // The caption shows the change, where there is one.
            if (w->rect != w->client) w->frame = true;
            return TRUE;
        // Both messages come here because the Alt combinations arrive as WM_SYSKEYDOWN and
        // Ctrl+Esc as WM_KEYDOWN.
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            system_key(hwnd, uMsg, wParam, lParam);
            return 0;
        case WM_SYSCOMMAND:
            system_command(hwnd, wParam);
            return 0;
        case WM_NCLBUTTONDOWN:
            if (wParam == HTSYSMENU) SendMessage(top_level(hwnd), WM_SYSCOMMAND, SC_MOUSEMENU, 0);
            return 0;
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        default:
            return 0;
    }
}

// A null procedure answers 0 instead of being called.
LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return wndprcPrev ? wndprcPrev(hwnd, uMsg, wParam, lParam) : 0;
}
