/*
 * Builds each window's system menu on first request and runs the popup that shows it. Menus keeps
 * at most one Menu per window, which GetSystemMenu hands out by handle and EnableMenuItem alters.
 * track_system_menu puts a Popup on its stack, points g_popup at it and loops on the message
 * queue. Painting, mouse handling, choose and step reach the open menu through that pointer, and
 * set done to end the loop. The chosen command is sent to the window only after the popup is gone.
 */
#include "user/menu.h"

#include "gdi/font.h"
#include "kernel/ansi.h"
#include "session.h"
#include "trace/trace.h"
#include "user/controls/controls.h"
#include "user/metrics.h"

#include <algorithm>

namespace platform::user {

namespace {

// The platform's own class name for menu windows.
constexpr const char* kPopupClass = "#32768";
// Separators are as tall as other rows, so a row and a y convert by plain multiplication and
// division: y 40 is row 2.
constexpr int kItemHeight = 18, kPad = 12;

// Lives on the stack of track_system_menu. selected is -1 with no row lit, and a captured mouse
// can set it past the last item, so choose checks the range.
struct Popup {
    Menu* menu;
    int selected = -1;
    bool done = false;
    UINT chosen = 0;
};
Popup* g_popup = nullptr;  // the menu that is up, during its loop

const gdi::Font* menu_font() { return session().gdi.fonts.get("System", 8, true); }

int item_at(int y) { return y / kItemHeight; }

void paint_popup(HWND hwnd) {
    auto& s = session();
    Painting painting(hwnd);
    gdi::DeviceContext* dc = painting.dc();
    const gdi::Font* font = menu_font();
    if (dc && font && g_popup) {
        const Rect& r = painting.client();
        s.gdi.fill(*dc, r, colour_of(COLOR_MENU));
        for (std::size_t i = 0; i < g_popup->menu->items.size(); ++i) {
            const MenuItem& item = g_popup->menu->items[i];
            Rect row{0, static_cast<int>(i) * kItemHeight, r.right, static_cast<int>(i + 1) * kItemHeight};
            // A separator in row 5 spans y 90 to 108 and draws a one-pixel line at 99.
            if (!item.id) {
                s.gdi.fill(*dc, {row.left + 1, row.top + kItemHeight / 2, row.right - 1, row.top + kItemHeight / 2 + 1},
                           colour_of(COLOR_WINDOWTEXT));
                continue;
            }
            bool sel = static_cast<int>(i) == g_popup->selected;
            if (sel) s.gdi.fill(*dc, row, colour_of(COLOR_HIGHLIGHT));
            // Grey comes before the highlight colour: a disabled row can be lit, but its text
            // stays grey.
            Pixel ink = (item.state & (MF_GRAYED | MF_DISABLED)) ? colour_of(COLOR_GRAYTEXT)
                        : sel ? colour_of(COLOR_HIGHLIGHTTEXT) : colour_of(COLOR_MENUTEXT);
            std::string text = item.text, accel;
            // A tab splits the label from its shortcut: "&Close\tAlt+F4" has Close at the left
            // edge and Alt+F4 set flush right.
            if (std::size_t tab = text.find('\t'); tab != std::string::npos) {
                accel = text.substr(tab + 1);
                text.resize(tab);
            }
            int y = row.top + (kItemHeight - font->height()) / 2;
            draw_mnemonic_text(s.gdi, *dc, *font, kPad, y, text, ink);
            if (!accel.empty()) s.gdi.text(*dc, *font, r.right - kPad - font->width(accel), y, accel, ink);
        }
    }
}

// Separators, disabled items and indexes out of range are ignored, which leaves the menu open.
void choose(int index) {
    if (!g_popup || index < 0 || index >= static_cast<int>(g_popup->menu->items.size())) return;
    const MenuItem& item = g_popup->menu->items[static_cast<std::size_t>(index)];
    if (!item.id || (item.state & (MF_GRAYED | MF_DISABLED))) return;
    g_popup->chosen = item.id;
    g_popup->done = true;
}

// Moves the selection with wraparound, passing over separators but not disabled items. With 9
// items and none selected, down gives (-1 + 1 + 9) % 9 = 0 and up gives (0 - 1 + 9) % 9 = 8. The
// count k ends the search even if every item is a separator.
void step(int delta) {
    const auto& items = g_popup->menu->items;
    int n = static_cast<int>(items.size()), i = g_popup->selected;
    for (int k = 0; k < n; ++k) {
        i = ((i < 0 ? (delta > 0 ? -1 : 0) : i) + delta + n) % n;
        if (items[static_cast<std::size_t>(i)].id) break;
    }
    g_popup->selected = i;
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            paint_popup(hwnd);
            return 0;
        // Reports the background as erased, since paint_popup fills the whole client area itself.
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEACTIVATE:
            // The window that owns the menu stays active while the popup is clicked.
            return MA_NOACTIVATE;
        case WM_MOUSEMOVE:
            if (g_popup) {
                g_popup->selected = item_at(static_cast<INT>(HIWORD(lParam)));
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        // The release chooses, not the press, so the button can go down on one row and come up on
        // another.
        case WM_LBUTTONUP:
            choose(item_at(static_cast<INT>(HIWORD(lParam))));
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// Depends on the window's style alone. A sizeable window with both boxes that is not a popup gets
// 9 items; one with none of these styles gets 5: Move, Close, Switch To and two separators.
std::vector<MenuItem> Menus::default_items(HWND hwnd) const {
    Window* w = session().windows.get(hwnd);
    std::vector<MenuItem> items;
    bool sizeable = w && (w->style & WS_THICKFRAME);
    if (w && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !(w->style & WS_POPUP))
        items.push_back({SC_RESTORE, "&Restore", MF_GRAYED});
    items.push_back({SC_MOVE, "&Move", MF_ENABLED});
    if (sizeable) items.push_back({SC_SIZE, "&Size", MF_ENABLED});
    if (w && (w->style & WS_MINIMIZEBOX)) items.push_back({SC_MINIMIZE, "Mi&nimize", MF_GRAYED});
    if (w && (w->style & WS_MAXIMIZEBOX) && !(w->style & WS_POPUP)) items.push_back({SC_MAXIMIZE, "Ma&ximize", MF_GRAYED});
    items.push_back({0, "", 0});
    items.push_back({SC_CLOSE, "&Close\tAlt+F4", MF_ENABLED});
    items.push_back({0, "", 0});
    items.push_back({SC_TASKLIST, "S&witch To...\tCtrl+Esc", MF_ENABLED});
    return items;
}

Menu* Menus::system_menu(HWND hwnd, bool create) {
    for (const auto& m : menus_)
        if (m->owner == hwnd) return m.get();
    Window* w = session().windows.get(hwnd);
    if (!create || !w || !(w->style & WS_SYSMENU)) return nullptr;
    auto m = std::make_unique<Menu>();
    m->owner = hwnd;
    m->items = default_items(hwnd);
    // The handle table gets the raw pointer. It stays good when the unique_ptr moves into menus_
    // and when that vector grows, because the Menu itself does not move.
    m->handle = HMENU(session().handles.allocate(HandleKind::Menu, m.get()));
    menus_.push_back(std::move(m));
    return menus_.back().get();
}

// Replaces the items but keeps the Menu and its handle, so a handle the program already holds
// still works. A window without a menu needs nothing: a later one starts from the defaults.
void Menus::revert(HWND hwnd) {
    if (Menu* m = system_menu(hwnd, false)) m->items = default_items(hwnd);
}

Menu* Menus::get(HMENU menu) const { return session().handles.get<Menu>(menu.value, HandleKind::Menu); }

// The low four bits of a system command are the platform's own, so 0xF012 is looked up as 0xF010.
// A window with no menu yet, or a menu without the command, counts as enabled.
bool Menus::enabled(HWND hwnd, UINT command) const {
    for (const auto& m : menus_) {
        if (m->owner != hwnd) continue;
        for (const MenuItem& i : m->items)
            if (i.id == (command & 0xFFF0)) return !(i.state & (MF_GRAYED | MF_DISABLED));
    }
    return true;
}

void Menus::forget(HWND hwnd) {
    for (auto it = menus_.begin(); it != menus_.end(); ++it) {
        if ((*it)->owner != hwnd) continue;
        // The handle goes first, so that it cannot lead to a freed Menu.
        session().handles.release((*it)->handle.value);
        menus_.erase(it);
        return;
    }
}

void Menus::track_system_menu(HWND hwnd) {
    auto& s = session();
    auto& wm = s.windows;
    Window* w = wm.get(hwnd);
    Menu* menu = system_menu(hwnd, true);
    const gdi::Font* font = menu_font();
    // g_popup has room for one menu, so a second is refused while one is up.
    if (!w || !menu || !font || g_popup) return;
    if (!wm.find_class(kPopupClass, nullptr)) {
        WNDCLASS wc{};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = PopupProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kPopupClass;
        wm.register_class(wc, true);
    }
    int width = 0;
    // Three pads: left margin, right margin and the gap before the shortcut. A label 100 pixels
    // wide needs 136.
    for (const MenuItem& i : menu->items) width = std::max(width, mnemonic_text_width(*font, i.text) + 3 * kPad);
    CreateParams p;
    p.class_name = kPopupClass;
    p.style = WS_POPUP | WS_BORDER;
    p.ex_style = WS_EX_TOPMOST;
    // This comes down to w->rect.left, the outer edge of the window; the top lines up with its
    // client area.
    p.x = w->client.left - (w->client.left - w->rect.left);
    p.y = w->client.top;
    // Two pixels more for the border on both sides; 9 items make a height of 9 * 18 + 2 = 164.
    p.cx = width + 2;
    p.cy = static_cast<int>(menu->items.size()) * kItemHeight + 2;
    Popup popup{menu};
    // Set before the window exists, so that messages sent during its creation already find the
    // menu.
    g_popup = &popup;
    HWND window = wm.create(p);
    if (!window) {
        g_popup = nullptr;
        return;
    }
    wm.show(window, true, false);
    // With the capture, clicks outside the popup still arrive here and can cancel it.
    s.windows.set_capture(window);
    // The menu's own loop: keys move and choose, a click outside cancels.
    while (!popup.done && wm.get(hwnd)) {
        MSG msg;
        s.queue.get(msg, nullptr, 0, 0, MessageQueue::Mode::Wait);
        if (msg.message == WM_QUIT) {
            // Taken off the queue here, the quit must be posted again or the program's own loop
            // would not end.
            s.queue.post_quit(static_cast<INT>(msg.wParam));
            break;
        }
        // A message that the filter claims goes no further.
        if (s.hooks.call(MSGF_MENU, &msg)) continue;
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            switch (msg.wParam) {
                case VK_UP: step(-1); break;
                case VK_DOWN: step(1); break;
                case VK_RETURN: choose(popup.selected); break;
                case VK_ESCAPE:
                case VK_MENU: popup.done = true; break;
                default: break;
            }
            InvalidateRect(window, nullptr, FALSE);
            // Key presses stop here, even those without a case, so the window below does not act
            // on them.
            continue;
        }
        if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            BYTE want = ansi::upper(static_cast<BYTE>(msg.wParam));
            for (std::size_t i = 0; i < menu->items.size(); ++i) {
                std::size_t amp = menu->items[i].text.find('&');
                // Matches the letter after the ampersand in either case: n or N picks "Mi&nimize"
                // unless it is greyed.
                if (amp != std::string::npos && ansi::upper(static_cast<BYTE>(menu->items[i].text[amp + 1])) == want)
                    choose(static_cast<int>(i));
            }
            continue;
        }
        if (msg.message == WM_LBUTTONDOWN && msg.hwnd == window) {
            // The message's pt and the client rectangle are both in screen coordinates. A press
            // inside is dropped, as the release does the choosing.
            Window* pw = wm.get(window);
            if (pw && !pw->client.contains({msg.pt.x, msg.pt.y})) popup.done = true;  // outside: cancelled
            continue;
        }
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
        DispatchMessage(&msg);
    }
    UINT chosen = popup.chosen;
    // The popup is fully taken down before the command is sent, because the handler may run a loop
    // or open a menu of its own. The window may have been destroyed meanwhile, hence the lookup
    // before sending.
    if (wm.capture() == window) wm.set_capture(nullptr);
    wm.destroy(window);
    g_popup = nullptr;
    if (chosen && wm.get(hwnd)) wm.send(hwnd, WM_SYSCOMMAND, chosen, 0);
}

}  // namespace platform::user

using platform::session;

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL fRevert) {
    auto& menus = session().menus;
    // A revert gives back no handle, even though the menu keeps the one it had.
    if (fRevert) {
        menus.revert(hwnd);
        platform::trace::Call("GetSystemMenu").handle(hwnd).num(fRevert).returns(HMENU());
        return nullptr;
    }
    platform::user::Menu* m = menus.system_menu(hwnd, true);
    HMENU result = m ? m->handle : HMENU();
    platform::trace::Call("GetSystemMenu").handle(hwnd).num(fRevert).returns(result);
    return result;
}

BOOL WINAPI EnableMenuItem(HMENU hmenu, UINT idEnableItem, UINT uEnable) {
    platform::user::Menu* m = session().menus.get(hmenu);
    // -1 means no such item, as distinct from 0, the state of an enabled one.
    BOOL previous = -1;
    if (m) {
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            platform::user::MenuItem& item = m->items[i];
            // A separator can be matched by position only, as id 0 is ruled out for commands.
            bool match = (uEnable & MF_BYPOSITION) ? i == idEnableItem : item.id == idEnableItem && item.id;
            if (!match) continue;
            previous = static_cast<BOOL>(item.state);
            // Only the two state bits are kept, so MF_BYPOSITION does not end up in the item.
            item.state = uEnable & (MF_GRAYED | MF_DISABLED);
            break;
        }
    }
    platform::trace::Call("EnableMenuItem").handle(hmenu).num(idEnableItem).num(uEnable).returns(previous);
    return previous;
}
