// The non-client area: borders, dialog frames and the caption bar, in the
// platform's classic colours.
#include "session.h"
#include "user/metrics.h"

namespace platform::user {

void WindowManager::paint_frame(HWND hwnd) {
    Window* w = get(hwnd);
    if (!w || w == desktop_) return;
    Region clip = visible_region(*w, false);
    clip.subtract(w->client);
    if (clip.empty()) return;
    HDC hdc = session().gdi.make_dc(hwnd, {w->rect.left, w->rect.top}, clip, false);
    gdi::DeviceContext* dc = session().gdi.dc(hdc);
    if (!dc) return;
    auto& gdi = session().gdi;
    Rect r{0, 0, w->rect.width(), w->rect.height()};
    Rect inner = w->client.offset(-w->rect.left, -w->rect.top);

    if ((w->ex_style & WS_EX_DLGMODALFRAME) || (w->style & WS_THICKFRAME) ||
        ((w->style & WS_DLGFRAME) && !(w->style & WS_BORDER))) {
        // A black line, then the frame colour.
        gdi.fill(*dc, r, gdi::to_pixel(sys_color(COLOR_WINDOWFRAME)));
        gdi.fill(*dc, r.inflate(-1, -1), gdi::to_pixel(sys_color(COLOR_ACTIVEBORDER)));
    } else if (w->style & (WS_BORDER | WS_DLGFRAME)) {
        gdi.fill(*dc, r, gdi::to_pixel(sys_color(COLOR_WINDOWFRAME)));
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        bool active = top_level_of(w) && top_level_of(w)->handle == active_;
        Rect bar{inner.left, inner.top - (metric(SM_CYCAPTION) - metric(SM_CYBORDER)), inner.right, inner.top};
        gdi.fill(*dc, {bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom}, gdi::to_pixel(sys_color(COLOR_WINDOWFRAME)));
        gdi.fill(*dc, {bar.left, bar.top, bar.right, bar.bottom - 1},
                 gdi::to_pixel(sys_color(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
    }
    gdi.release_dc(hdc);
}

}  // namespace platform::user
