#include "user/input.h"

#include "session.h"
#include "trace/route.h"
#include "trace/trace.h"
#include "user/keyboard.h"
#include "user/metrics.h"

#include <algorithm>
#include <cstdlib>

namespace platform::user {

namespace {

// The platform's own pointer shapes; a shape's handle names one of these.
struct CursorShape {
    WORD id;
};
CursorShape kArrowShape{32512};
CursorShape kIBeamShape{32513};
CursorShape kWaitShape{32514};

// In milliseconds, compared with the difference of two backend times.
constexpr DWORD kDoubleClickTime = 500;

// In a key's byte, 0x80 means held down and 0x01 is the toggle that Caps Lock uses.
bool down(const std::array<BYTE, 256>& keys, int vk) { return (keys[static_cast<std::size_t>(vk)] & 0x80) != 0; }

// While a wrong guess's wait lasts, what would type or press is dropped;
// releases, and the keys that only qualify others, keep the key states true.
bool held_back(const InputEvent& ev) {
    switch (ev.type) {
        case InputEvent::Type::KeyDown:
            return ev.vk != VK_SHIFT && ev.vk != VK_CONTROL && ev.vk != VK_MENU;
        case InputEvent::Type::ButtonDown:
        case InputEvent::Type::Wheel:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Input::init(Size screen) {
    screen_ = screen;
    // A host that can't tell where its pointer is gets the middle of the screen.
    cursor_ = session().backend().cursor_position().value_or(Point{screen.cx / 2, screen.cy / 2});
    auto& handles = session().handles;
    CursorShape* shapes[] = {&kArrowShape, &kIBeamShape, &kWaitShape};
    for (int i = 0; i < 3; ++i) shapes_[i] = HCURSOR(handles.allocate(HandleKind::Cursor, shapes[i]));
    cursor_shape_ = shapes_[0];
}

void Input::resize_screen(Size screen) {
    screen_ = screen;
    // The pointer is moved without any message; valid places run from 0 to the size less one.
    cursor_.x = std::clamp(cursor_.x, 0, screen.cx - 1);
    cursor_.y = std::clamp(cursor_.y, 0, screen.cy - 1);
}

bool Input::pump_one() {
    // A wrong guess's wait, shown, is shown over before the first event
    // after it; a run with no wait yet reads no clock for it.
    auto& guesses = session().guesses;
    if (guesses.has_waited()) guesses.wake(session().backend().now());
    std::optional<InputEvent> ev = session().backend().poll();
    if (!ev) return false;
    if (trace::route_on()) trace::route_event(*ev, trace::typing_secret(char_target_));
    if (guesses.has_waited() && held_back(*ev) && guesses.holds(session().backend().now())) {
        if (trace::route_on()) trace::route_held(guesses.held_until());
        return true;
    }
    switch (ev->type) {
        case InputEvent::Type::MouseMove:
            moved_to(ev->pos);
            break;
        case InputEvent::Type::ButtonDown:
        case InputEvent::Type::ButtonUp:
            moved_to(ev->pos);
            button(ev->button, ev->type == InputEvent::Type::ButtonDown);
            break;
        case InputEvent::Type::Wheel:
            wheel(ev->wheel);
            break;
        case InputEvent::Type::KeyDown:
            if (ev->vk) key(ev->vk, true, ev->ch);
            else character(ev->ch);
            break;
        case InputEvent::Type::KeyUp:
            if (ev->vk) key(ev->vk, false);
            break;
        case InputEvent::Type::FocusLost:
            session().windows.deactivate_app();
            for (BYTE& k : keys_) k &= 0x01;  // keys held when the host took over are up now
            break;
        case InputEvent::Type::FocusGained:
            session().windows.reactivate_app();
            break;
        case InputEvent::Type::Terminate:
            session().terminate();
            break;
        case InputEvent::Type::ScreenResized:
            session().resize_screen();
            break;
        case InputEvent::Type::Close:
            if (HWND active = session().windows.active()) session().queue.post(active, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
    }
    return true;
}

HWND Input::mouse_target(Point p, INT& hit) const {
    auto& wm = session().windows;
    hit = HTCLIENT;
    // A captured mouse skips the hit test: the holder gets everything as client input, wherever
    // the pointer is.
    if (HWND capture = wm.capture(); wm.get(capture)) return capture;
    Window* w = wm.window_from_point(p);
    if (!w || w == wm.desktop()) return nullptr;
    // A window disabled by its modal dialog takes no mouse input.
    if (Window* top = wm.top_level_of(w); top && !top->enabled()) return nullptr;
    hit = static_cast<INT>(wm.send(w->handle, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)));
    return wm.get(w->handle) ? w->handle : HWND();
}

// Reads the key table as it stands, so button must record its own change before calling this.
WPARAM Input::mouse_keys() const {
    WPARAM k = 0;
    if (down(keys_, VK_LBUTTON)) k |= MK_LBUTTON;
    if (down(keys_, VK_RBUTTON)) k |= MK_RBUTTON;
    if (down(keys_, VK_MBUTTON)) k |= MK_MBUTTON;
    if (down(keys_, VK_SHIFT)) k |= MK_SHIFT;
    if (down(keys_, VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

void Input::moved_to(Point p) {
    p.x = std::clamp(p.x, 0, screen_.cx - 1);
    p.y = std::clamp(p.y, 0, screen_.cy - 1);
    // Only a change of place is a movement.
    if (p == cursor_) return;
    cursor_ = p;
    INT hit = HTCLIENT;
    HWND target = mouse_target(p, hit);
    if (!target) return;
    auto& wm = session().windows;
    // The window sets its pointer shape before it hears of the movement, and over its frame as
    // well, where no WM_MOUSEMOVE follows.
    wm.send(target, WM_SETCURSOR, target.value, MAKELPARAM(hit, WM_MOUSEMOVE));
    Window* w = wm.get(target);
    if (!w || (hit != HTCLIENT && target != wm.capture())) return;
    // The lParam is relative to the client area and the last member to the screen: with the client
    // corner at (100, 50), a pointer at (110, 70) gives (10, 20) and (110, 70).
    MSG m = MSG{target, WM_MOUSEMOVE, mouse_keys(),
                MAKELPARAM(p.x - w->client.left, p.y - w->client.top), static_cast<DWORD>(session().backend().now()),
                POINT{static_cast<INT>(p.x), static_cast<INT>(p.y)}};
    session().queue.post_input(m);
}

// The wheel, to the window under the pointer (which hands it to its
// parent when it does not use it).
void Input::wheel(int notches) {
    INT hit = HTCLIENT;
    HWND target = mouse_target(cursor_, hit);
    if (!target || !notches) return;
    // The turn must fit a signed 16-bit value: 273 notches make 32760, while 274 would make 32880
    // and turn negative.
    int delta = std::clamp(notches, -273, 273) * kWheelDelta;
    MSG m = MSG{target, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<INT>(delta)),
                MAKELPARAM(cursor_.x, cursor_.y), static_cast<DWORD>(session().backend().now()),
                POINT{static_cast<INT>(cursor_.x), static_cast<INT>(cursor_.y)}};
    session().queue.post_input(m);
}

void Input::button(MouseButton b, bool is_down) {
    static constexpr int kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    int i = static_cast<int>(b);
    // Recorded before the target is looked for, so a release over no window still lets the button
    // go.
    keys_[static_cast<std::size_t>(kVk[i])] = is_down ? 0x80 : 0;

    INT hit = HTCLIENT;
    HWND target = mouse_target(cursor_, hit);
    if (!target) return;
    auto& wm = session().windows;
    // For each button the up message is the down message plus 1 and the double click plus 2.
    UINT msg = kDown[i] + (is_down ? 0 : 1);
    if (is_down) {
        wm.send(target, WM_SETCURSOR, target.value, MAKELPARAM(hit, kDown[i]));
        Window* top = wm.top_level_of(wm.get(target));
        if (top && top->handle != wm.active()) {
            // A click in an inactive top-level window lets the target choose whether to activate
            // and whether to swallow the click. A swallowed one returns before last_click_ is set,
            // so it can't begin a double click.
            LRESULT how = wm.send(target, WM_MOUSEACTIVATE, top->handle.value, MAKELPARAM(hit, kDown[i]));
            if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) wm.activate(top->handle, WA_CLICKACTIVE);
            if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) return;
        }
        Window* w = wm.get(target);
        DWORD now = static_cast<DWORD>(session().backend().now());
        // A double click needs the same button and window, a class that asks for it, little time
        // and little distance. The unsigned subtraction stays right when the clock wraps round.
        if (w && (w->wclass->style & CS_DBLCLKS) && last_click_.message == kDown[i] && last_click_.hwnd == target &&
            now - last_click_.time <= kDoubleClickTime &&
            std::abs(cursor_.x - last_click_.pos.x) <= metric(SM_CXDOUBLECLK) / 2 &&
            std::abs(cursor_.y - last_click_.pos.y) <= metric(SM_CYDOUBLECLK) / 2) {
            msg = kDown[i] + 2;
            // Forgetting the click makes a quick third one a plain press, not a second double
            // click.
            last_click_ = {};
        } else {
            last_click_ = {kDown[i], target, now, cursor_};
        }
    }
    Window* w = wm.get(target);
    // A press on the system menu box is the one frame click passed on, with screen coordinates;
    // the other frame clicks end at the test below.
    if (w && is_down && hit == HTSYSMENU) {
        session().queue.post_input(MSG{target, WM_NCLBUTTONDOWN, HTSYSMENU, MAKELPARAM(cursor_.x, cursor_.y),
                                       static_cast<DWORD>(session().backend().now()), POINT{static_cast<INT>(cursor_.x), static_cast<INT>(cursor_.y)}});
        return;
    }
    if (!w || (hit != HTCLIENT && target != wm.capture())) return;
    session().queue.post_input(MSG{target, msg, mouse_keys(),
                                   MAKELPARAM(cursor_.x - w->client.left, cursor_.y - w->client.top),
                                   static_cast<DWORD>(session().backend().now()), POINT{static_cast<INT>(cursor_.x), static_cast<INT>(cursor_.y)}});
}

void Input::key(WORD vk, bool is_down, BYTE layout_char) {
    auto& wm = session().windows;
    bool was_down = down(keys_, vk);
    bool alt = down(keys_, VK_MENU) || vk == VK_MENU;
    // Kept only with Alt, for the mnemonic: what keys typed otherwise (a
    // password) is not kept.
    if (is_down) layout_chars_[vk & 0xFF] = alt ? layout_char : 0;
    BYTE& state = keys_[vk & 0xFF];
    if (is_down) state = static_cast<BYTE>((was_down ? state : state ^ 0x01) | 0x80);
    else state &= 0x01;

    // The character the host types for a key comes right behind it; any
    // other key event ends the wait for it.
    char_target_ = HWND();
    HWND target = wm.focus();
    bool no_focus = !wm.get(target);
    if (no_focus) target = wm.active();
    if (!wm.get(target)) return;
    // Keys with Alt, F10, and every key while no window has the focus are
    // system keys.
    bool system = alt || vk == VK_F10 || no_focus;
    UINT msg = is_down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    if (is_down && char_for_key(vk, down(keys_, VK_SHIFT), false, false) >= 0x20) char_target_ = target;
    DWORD flags = 1 | (static_cast<DWORD>(scan_code(vk)) << 16);
    if (is_extended(vk)) flags |= 1u << 24;
    if (alt && system) flags |= 1u << 29;
    if (was_down) flags |= 1u << 30;
    if (!is_down) flags |= 1u << 31;
    Point p = cursor_;
    session().queue.post_input(MSG{target, msg, vk, static_cast<LPARAM>(flags), static_cast<DWORD>(session().backend().now()),
                                   POINT{static_cast<INT>(p.x), static_cast<INT>(p.y)}});
}

void Input::character(BYTE ch) {
    auto& wm = session().windows;
    // With Alt down a letter is a mnemonic, which TranslateMessage makes.
    if (down(keys_, VK_MENU)) return;
    // A character belongs to the window its key went to, as TranslateMessage
    // would post it, though the focus has moved since (to a prompt the key
    // brought up); one without a key of its own goes where the focus is.
    HWND target = wm.get(char_target_) ? char_target_ : wm.get(wm.focus()) ? wm.focus() : wm.active();
    // The remembered window serves one character only.
    char_target_ = nullptr;
    if (!ch || !wm.get(target)) return;
    session().queue.post_input(MSG{target, WM_CHAR, ch, 1, static_cast<DWORD>(session().backend().now()),
                                   POINT{static_cast<INT>(cursor_.x), static_cast<INT>(cursor_.y)}});
}

BOOL Input::translate(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return FALSE;
    bool alt = msg.message == WM_SYSKEYDOWN && (msg.lParam & (1L << 29));
    bool ctrl = down(keys_, VK_CONTROL) && !alt;
    BYTE ch = char_for_key(msg.wParam, down(keys_, VK_SHIFT), ctrl, (keys_[VK_CAPITAL] & 0x01) != 0);
    if (BYTE mnemonic = layout_chars_[msg.wParam & 0xFF]; alt && mnemonic) ch = mnemonic;
    // A host that tells what was typed, in its own keyboard layout, has
    // told it already.
    if (session().backend().types_characters() && !ctrl && !alt && ch >= 0x20) return FALSE;
    if (!ch) return FALSE;
    session().queue.post(msg.hwnd, msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg.lParam);
    return TRUE;
}

void Input::set_cursor_pos(Point p) {
    p.x = std::clamp(p.x, 0, screen_.cx - 1);
    p.y = std::clamp(p.y, 0, screen_.cy - 1);
    if (p == cursor_) return;
    // The host's pointer goes first, and cursor_ is left to moved_to, which would see no movement
    // if it were set here. An echo of the same place from the host is then ignored.
    session().backend().warp_cursor(p);
    moved_to(p);
}

HCURSOR Input::set_cursor(HCURSOR cursor) {
    HCURSOR old = cursor_shape_;
    cursor_shape_ = cursor;
    // The host is told only when visibility changes: a null shape or a negative count hides the
    // pointer.
    bool visible = cursor && show_count_ >= 0;
    if (visible != host_cursor_visible_) {
        host_cursor_visible_ = visible;
        session().backend().show_cursor(visible);
    }
    return old;
}

// Calls add up: after two hides the count is -2, and two shows are needed to see the pointer
// again. Setting the same shape anew applies the count.
int Input::show_cursor(bool show) {
    show_count_ += show ? 1 : -1;
    set_cursor(cursor_shape_);
    return show_count_;
}

void Input::refresh_cursor_shape() {
    auto& wm = session().windows;
    // While a window holds the mouse, the shape is left alone.
    if (wm.get(wm.capture())) return;
    INT hit = HTCLIENT;
    if (HWND target = mouse_target(cursor_, hit))
        wm.send(target, WM_SETCURSOR, target.value, MAKELPARAM(hit, WM_MOUSEMOVE));
}

HCURSOR Input::shape(WORD id) const {
    for (HCURSOR h : shapes_)
        if (auto* c = session().handles.get<CursorShape>(h.value, HandleKind::Cursor); c && c->id == id) return h;
    return nullptr;
}

INT Input::key_state(int vk) const {
    BYTE s = keys_[static_cast<std::size_t>(vk & 0xFF)];
    // A key held and toggled, 0x81, comes out as 0x8001.
    return static_cast<INT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

}  // namespace platform::user

using platform::session;

void WINAPI GetCursorPos(LPPOINT lppt) {
    if (!lppt) return;
    platform::Point p = session().input.cursor();
    lppt->x = static_cast<INT>(p.x);
    lppt->y = static_cast<INT>(p.y);
}

void WINAPI SetCursorPos(INT x, INT y) {
    platform::trace::Call("SetCursorPos").num(x).num(y).done();
    session().input.set_cursor_pos({x, y});
}

HCURSOR WINAPI SetCursor(HCURSOR hcur) {
    // A handle that names no cursor leaves the shape as it was; null is let through, since it
    // hides the pointer.
    if (hcur && !session().handles.lookup(hcur.value, platform::HandleKind::Cursor)) return nullptr;
    return session().input.set_cursor(hcur);
}

INT WINAPI ShowCursor(BOOL fShow) { return static_cast<INT>(session().input.show_cursor(fShow != 0)); }

HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR lpszCursor) {
    // The platform's shapes only; a module's own cursor resources are not
    // supported.
    if (hinst || !IS_INTRESOURCE(lpszCursor)) return nullptr;
    return session().input.shape(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(lpszCursor)));
}

INT WINAPI GetKeyState(INT vkey) { return session().input.key_state(vkey); }

void WINAPI MessageBeep(UINT) {
    // The platform has no beep of its own; a refused key simply does nothing.
}
