// The Win16 face of the window manager: classes, windows, their words and
// longs, geometry, visibility, activation and focus.
#include "base/wiping.h"
#include "session.h"
#include "trace/trace.h"
#include "user/controls/controls.h"

#include <cstring>

using platform::Rect;
using platform::session;
using platform::user::Window;

namespace {

// Carries out Win16 window calls on the window manager held in session().windows. Calls that touch
// a window's own fields look it up with window() and answer with zero, FALSE or no effect when the
// handle is unknown; creation, showing, activation, focus and capture are passed to the manager,
// which keeps that state. Traced calls do their work first, so that the result can be logged. A
// window's rect and client are kept in screen coordinates, and the geometry calls convert from
// there.
Window* window(HWND hwnd) { return session().windows.get(hwnd); }

// The window's own extra bytes at an offset, for a value of type T: none
// when the offset is outside them.
template <class T>
BYTE* extra_at(Window& w, INT offset) {
    // The negative test comes first, because the cast would turn a negative offset into a huge
    // unsigned one. The whole value must fit: with 4 extra bytes, a 2-byte value at offset 2 ends
    // at 4 and passes, while a 4-byte value there would end at 6 and gets null.
    if (offset < 0 || static_cast<std::size_t>(offset) + sizeof(T) > w.extra.size()) return nullptr;
    return &w.extra[static_cast<std::size_t>(offset)];
}

template <class T>
T read_extra(Window& w, INT offset) {
    T v{};
    // Copied with memcpy, since the offset need not be aligned for T. A miss leaves the zero that
    // v started with.
    if (BYTE* p = extra_at<T>(w, offset)) std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
T write_extra(Window& w, INT offset, T value) {
    BYTE* p = extra_at<T>(w, offset);
    // A miss writes nothing and returns zero, which a caller cannot tell from an old value of
    // zero.
    if (!p) return T{};
    T old;
    std::memcpy(&old, p, sizeof old);
    std::memcpy(p, &value, sizeof value);
    return old;
}

}  // namespace

ATOM WINAPI RegisterClass(const WNDCLASS FAR* lpwc) {
    ATOM atom = lpwc ? session().windows.register_class(*lpwc, false) : 0;
    platform::trace::Call("RegisterClass").text(lpwc ? lpwc->lpszClassName : "").hex(lpwc ? lpwc->style : 0)
        .returns(atom);
    return atom;
}

BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hInstance) {
    BOOL ok = session().windows.unregister_class(lpszClassName, hInstance);
    platform::trace::Call("UnregisterClass").text(lpszClassName).handle(hInstance).returns(ok);
    return ok;
}

HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, INT x,
                           INT y, INT nWidth, INT nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                           void FAR*) {
    platform::user::CreateParams p;
    p.ex_style = dwExStyle;
    p.class_name = lpszClassName;
    p.title = lpszWindowName;
    p.style = dwStyle;
    p.x = x;
    p.y = y;
    p.cx = nWidth;
    p.cy = nHeight;
    p.parent = hwndParent;
    p.menu = hmenu;
    p.instance = hinst;
    HWND hwnd = session().windows.create(p);
    platform::user::trace_created(p, hwnd);
    return hwnd;
}

void platform::user::trace_created(const CreateParams& p, HWND hwnd) {
    platform::trace::Call("CreateWindowEx").hex(p.ex_style).text(p.class_name ? p.class_name : "")
        .text(p.title ? p.title : "").hex(p.style).num(p.x).num(p.y).num(p.cx).num(p.cy)
        .handle(p.parent).returns(hwnd);
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    BOOL ok = session().windows.destroy(hwnd);
    platform::trace::Call("DestroyWindow").handle(hwnd).returns(ok);
    return ok;
}

BOOL WINAPI IsWindow(HWND hwnd) { return window(hwnd) != nullptr; }

LONG WINAPI GetWindowLong(HWND hwnd, INT nOffset) {
    Window* w = window(hwnd);
    if (!w) return 0;
    switch (nOffset) {
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
        default: return read_extra<LONG>(*w, nOffset);
    }
}

LONG WINAPI SetWindowLong(HWND hwnd, INT nOffset, LONG nVal) {
    Window* w = window(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, nOffset);
    switch (nOffset) {
        case GWL_STYLE: w->style = static_cast<DWORD>(nVal); return old;
        case GWL_EXSTYLE: w->ex_style = static_cast<DWORD>(nVal); return old;
        default: return write_extra<LONG>(*w, nOffset, nVal);
    }
}

WORD WINAPI GetWindowWord(HWND hwnd, INT nOffset) {
    Window* w = window(hwnd);
    if (!w) return 0;
    switch (nOffset) {
        case GWW_HINSTANCE: return w->instance.value;
        // The parent of a child window; the owner of a top-level one.
        case GWW_HWNDPARENT: return w->is_child() ? w->parent->handle.value : w->owner.value;
        case GWW_ID: return w->id;
        default: return read_extra<WORD>(*w, nOffset);
    }
}

WORD WINAPI SetWindowWord(HWND hwnd, INT nOffset, WORD nVal) {
    Window* w = window(hwnd);
    if (!w) return 0;
    WORD old = GetWindowWord(hwnd, nOffset);
    switch (nOffset) {
        case GWW_HINSTANCE: w->instance = HINSTANCE(nVal); return old;
        case GWW_ID: w->id = nVal; return old;
        // The parent can be read through this word but not changed; the call is refused with zero.
        case GWW_HWNDPARENT: return 0;
        default: return write_extra<WORD>(*w, nOffset, nVal);
    }
}

// Goes through the parent word, so a top-level window answers with its owner, and an unknown
// handle with a null one.
HWND WINAPI GetParent(HWND hwnd) { return HWND(GetWindowWord(hwnd, GWW_HWNDPARENT)); }

HWND WINAPI GetDesktopWindow(void) { return session().windows.desktop()->handle; }

BOOL WINAPI IsChild(HWND hwndParent, HWND hwnd) {
    Window* w = window(hwnd);
    // Climbs the parent chain and stops at the first window that is not a child, so an owner does
    // not count. For a button in a panel in a dialog, the panel and then the dialog match, but the
    // dialog's owner does not.
    for (; w && w->is_child(); w = w->parent)
        if (w->parent && w->parent->handle == hwndParent) return TRUE;
    return FALSE;
}

void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz) {
    Window* w = window(hwnd);
    if (!w) return;
    // A password field's old text is wiped, not left past the new one's end.
    if ((w->style & ES_PASSWORD) && platform::user::is_edit(hwnd)) platform::wipe_bytes(w->text.data(), w->text.size());
    w->text = lpsz ? lpsz : "";
    // A caption shows it; a control of the platform's takes it in.
    if (!w->is_child() && session().windows.is_shown(*w)) w->frame = true;
    session().windows.send(hwnd, platform::user::kTextChanged, 0, 0);
}

INT WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, INT cbMax) {
    Window* w = window(hwnd);
    // With cbMax at 0, cbMax - 1 would become a huge unsigned size below, so such calls leave here
    // with the buffer untouched.
    if (!lpsz || cbMax <= 0) return 0;
    lpsz[0] = '\0';
    if (!w) return 0;
    // One byte is kept for the terminator: with cbMax 5, the text "Window" gives min(6, 4), so
    // "Wind" is copied and 4 returned.
    std::size_t n = std::min(w->text.size(), static_cast<std::size_t>(cbMax - 1));
    std::memcpy(lpsz, w->text.data(), n);
    lpsz[n] = '\0';
    return static_cast<INT>(n);
}

INT WINAPI GetWindowTextLength(HWND hwnd) {
    Window* w = window(hwnd);
    return w ? static_cast<INT>(w->text.size()) : 0;
}

BOOL WINAPI ShowWindow(HWND hwnd, INT nCmdShow) {
    bool show = nCmdShow != SW_HIDE;
    // Three show commands leave the activation alone. SW_HIDE is not among them and so sets
    // activate too, which is why the call below also requires show.
    bool activate = nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINNOACTIVE;
    BOOL was = session().windows.show(hwnd, show, show && activate);
    platform::trace::Call("ShowWindow").handle(hwnd).num(nCmdShow).returns(was);
    return was;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* w = window(hwnd);
    return w && session().windows.is_shown(*w);
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable) {
    BOOL was_disabled = session().windows.enable(hwnd, fEnable != 0);
    platform::trace::Call("EnableWindow").handle(hwnd).num(fEnable).returns(was_disabled);
    return was_disabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* w = window(hwnd);
    return w && w->enabled();
}

void WINAPI MoveWindow(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL fRepaint) {
    Window* w = window(hwnd);
    if (!w) return;
    // The caller's position counts from the parent's client area, the stored rectangle from the
    // screen. With the parent's client area at (100, 50), a move to (10, 20) stores (110, 70);
    // without a parent the offset is zero.
    Rect r = Rect::from_size(x, y, cx, cy).offset(w->parent ? w->parent->client.left : 0,
                                                   w->parent ? w->parent->client.top : 0);
    session().windows.set_rect(hwnd, r, fRepaint != 0);
    platform::trace::Call("MoveWindow").handle(hwnd).num(x).num(y).num(cx).num(cy).num(fRepaint).done();
}

void WINAPI GetWindowRect(HWND hwnd, LPRECT lprc) {
    Window* w = window(hwnd);
    if (lprc) *lprc = w ? w->rect.to_win16() : RECT{};
}

void WINAPI GetClientRect(HWND hwnd, LPRECT lprc) {
    Window* w = window(hwnd);
    if (lprc) *lprc = w ? Rect{0, 0, w->client.width(), w->client.height()}.to_win16() : RECT{};
}

void WINAPI ClientToScreen(HWND hwnd, LPPOINT lppt) {
    Window* w = window(hwnd);
    if (!w || !lppt) return;
    lppt->x = static_cast<INT>(lppt->x + w->client.left);
    lppt->y = static_cast<INT>(lppt->y + w->client.top);
}

void WINAPI ScreenToClient(HWND hwnd, LPPOINT lppt) {
    Window* w = window(hwnd);
    if (!w || !lppt) return;
    lppt->x = static_cast<INT>(lppt->x - w->client.left);
    lppt->y = static_cast<INT>(lppt->y - w->client.top);
}

HWND WINAPI WindowFromPoint(POINT pt) {
    Window* w = session().windows.window_from_point({pt.x, pt.y});
    return w ? w->handle : HWND();
}

HWND WINAPI GetActiveWindow(void) { return session().windows.active(); }

HWND WINAPI SetActiveWindow(HWND hwnd) {
    HWND old = session().windows.active();
    // The old handle was read first because activating replaces it. A null result means either a
    // refusal or that no window was active.
    return session().windows.activate(hwnd, WA_ACTIVE) ? old : HWND();
}

HWND WINAPI GetFocus(void) { return session().windows.focus(); }

HWND WINAPI SetFocus(HWND hwnd) {
    HWND old = session().windows.set_focus(hwnd);
    platform::trace::Call("SetFocus").handle(hwnd).returns(old);
    return old;
}

HWND WINAPI SetCapture(HWND hwnd) {
    HWND old = session().windows.capture();
    // A handle that names no window leaves the present capture alone; letting go is the job of
    // ReleaseCapture.
    if (window(hwnd)) session().windows.set_capture(hwnd);
    return old;
}

void WINAPI ReleaseCapture(void) { session().windows.set_capture(nullptr); }

HWND WINAPI GetCapture(void) { return session().windows.capture(); }
