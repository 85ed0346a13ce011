// Painting: update regions, WM_PAINT's device context and the device
// contexts of a window's client area, all clipped to what is visible of it.
#include "session.h"

using platform::Rect;
using platform::Region;
using platform::session;

// Moves the window's pending update region into the clip of a new device context, leaving the
// window valid.
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT FAR* lpps) {
    auto& wm = session().windows;
    platform::user::Window* w = wm.get(hwnd);
    if (!w || !lpps) return nullptr;
    // A pending frame is drawn first. Its flag is cleared before the send, and the window is
    // looked up again because the handler may have destroyed it.
    if (w->frame) {
        w->frame = false;
        wm.send(hwnd, WM_NCPAINT, 1, 0);
        if (!(w = wm.get(hwnd))) return nullptr;
    }
    Region update = w->update;
    bool erase = w->erase;
    // Cleared before WM_ERASEBKGND goes out, so that whatever the handler invalidates is kept for
    // the next paint.
    w->update.clear();
    w->erase = false;

    Region clip = wm.visible_region(*w, true);
    Region wanted = update;
    // The update region is in client coordinates and the clip in screen ones: with the client at
    // (100, 50), the point (0, 0) becomes (100, 50).
    wanted.offset(w->client.left, w->client.top);
    Region painted;
    for (const Rect& r : wanted.rects()) {
        Region piece = clip;
        piece.intersect(r);
        for (const Rect& p : piece.rects()) painted.add(p);
    }
    HDC hdc = session().gdi.make_dc(hwnd, {w->client.left, w->client.top}, painted, true);
    *lpps = PAINTSTRUCT{};
    lpps->hdc = hdc;
    lpps->rcPaint = update.bounds().to_win16();
    lpps->fErase = erase;
    // If the handler returns 0, fErase stays set and tells the program to erase the background
    // itself.
    if (erase && hdc) lpps->fErase = wm.send(hwnd, WM_ERASEBKGND, hdc.value, 0) ? FALSE : TRUE;
    return hdc;
}

void WINAPI EndPaint(HWND, const PAINTSTRUCT FAR* lpps) {
    if (lpps) session().gdi.release_dc(lpps->hdc);
}

void WINAPI InvalidateRect(HWND hwnd, LPCRECT lprc, BOOL fErase) {
    auto& wm = session().windows;
    if (!hwnd) {
        // A null window means the whole screen.
        wm.expose(wm.desktop()->rect);
        return;
    }
    platform::user::Window* w = wm.get(hwnd);
    if (!w) return;
    Rect all{0, 0, w->client.width(), w->client.height()};
    wm.invalidate(*w, Region(lprc ? Rect::from(*lprc).intersect(all) : all), fErase);
}

void WINAPI ValidateRect(HWND hwnd, LPCRECT lprc) {
    platform::user::Window* w = session().windows.get(hwnd);
    if (!w) return;
    if (!lprc) {
        w->update.clear();
        w->erase = false;
        return;
    }
    // Validating a part leaves the erase flag alone, as the rest may still need it.
    w->update.subtract(Rect::from(*lprc));
}

// Sends WM_PAINT straight to the window, ahead of anything queued, and only if its frame or client
// area needs drawing.
void WINAPI UpdateWindow(HWND hwnd) {
    auto& wm = session().windows;
    platform::user::Window* w = wm.get(hwnd);
    if (w && w->visible() && (w->frame || !w->update.empty())) wm.send(hwnd, WM_PAINT, 0, 0);
}

HDC WINAPI GetDC(HWND hwnd) {
    auto& wm = session().windows;
    if (!hwnd) {
        Rect screen = wm.desktop()->rect;
        return session().gdi.make_dc(nullptr, {0, 0}, Region(screen), false);
    }
    platform::user::Window* w = wm.get(hwnd);
    if (!w) return nullptr;
    // Clipped to the visible client area but not to the update region, which stays pending.
    return session().gdi.make_dc(hwnd, {w->client.left, w->client.top}, wm.visible_region(*w, true), false);
}

INT WINAPI ReleaseDC(HWND, HDC hdc) {
    platform::gdi::DeviceContext* dc = session().gdi.dc(hdc);
    // A device context from BeginPaint is refused here; EndPaint releases it.
    if (!dc || dc->paint) return 0;
    return session().gdi.release_dc(hdc) ? 1 : 0;
}
