// The non-client area: borders, dialog frames and the caption bar, in the
// platform's classic colours.
#include "session.h"
#include "user/metrics.h"

#include <algorithm>

namespace platform::user {

namespace {

// A box of the caption, in the face colour with a black line at its inner side.
void caption_box(gdi::Gdi& gdi, gdi::DeviceContext& dc, const Rect& box, bool at_left) {
    gdi.fill(dc, box, gdi::to_pixel(sys_color(COLOR_BTNFACE)));
    // The line lies one pixel outside the box, so paint_caption moves the title's edge a pixel
    // further than the box.
    int line = at_left ? box.right : box.left - 1;
    gdi.fill(dc, {line, box.top, line + 1, box.bottom}, gdi::to_pixel(sys_color(COLOR_WINDOWFRAME)));
}

void paint_caption(gdi::DeviceContext& dc, const Window& w, Rect title, bool active) {
    auto& gdi = session().gdi;
    int size = title.height();
    Pixel black = gdi::to_pixel(sys_color(COLOR_WINDOWFRAME));
    if (w.style & WS_SYSMENU) {
        // The system menu's box: a bar like a space bar, Alt+Space's.
        Rect box{title.left, title.top, title.left + size, title.bottom};
        caption_box(gdi, dc, box, true);
        int y = box.top + size / 2 - 1;
        gdi.fill(dc, {box.left + 3, y, box.right - 3, y + 3}, gdi::to_pixel(sys_color(COLOR_BTNHIGHLIGHT)));
        gdi.frame(dc, {box.left + 3, y, box.right - 3, y + 3}, black);
        title.left = box.right + 1;
    }
    if ((w.style & WS_MINIMIZEBOX) && !w.is_child()) {
        // The minimise box: a raised square with the arrow down.
        Rect box{title.right - size, title.top, title.right, title.bottom};
        caption_box(gdi, dc, box, false);
        int cx = box.left + size / 2, cy = box.top + size / 2 - 2;
        for (int i = 0; i < 4; ++i) gdi.fill(dc, {cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1}, black);
        title.right = box.left - 1;
    }
    const gdi::Font* font = gdi.fonts.get("System", 8, true);
    if (!font || w.text.empty()) return;
    int width = font->width(w.text);
    // Centred, but at least 2 pixels from the left, so a text that is too long loses its end and
    // not its start.
    int x = title.left + std::max(2, (title.width() - width) / 2);
    int y = title.top + (title.height() - font->height()) / 2;
    // The clip is narrowed on a copy, so that dc keeps its own. title is moved by the origin
    // because the clip is not in the context's own coordinates.
    gdi::DeviceContext clipped = dc;
    clipped.clip.intersect(title.offset(dc.origin.x, dc.origin.y));
    gdi.text(clipped, *font, x, y, w.text,
             gdi::to_pixel(sys_color(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)));
}

}  // namespace

void WindowManager::paint_frame(HWND hwnd) {
    Window* w = get(hwnd);
    if (!w || w == desktop_) return;
    Region clip = visible_region(*w, false);
    // With the client area cut from the clip, the fills below can take the whole window rectangle
    // and leave the client's pixels alone.
    clip.subtract(w->client);
    if (clip.empty()) return;
    HDC hdc = session().gdi.make_dc(hwnd, {w->rect.left, w->rect.top}, clip, false);
    gdi::DeviceContext* dc = session().gdi.dc(hdc);
    if (!dc) return;
    auto& gdi = session().gdi;
    Rect r{0, 0, w->rect.width(), w->rect.height()};
    Rect inner = w->client.offset(-w->rect.left, -w->rect.top);

    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a window with just a plain caption
    // fails the last test and takes the simpler branch below.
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
        // This fill reaches a pixel beyond the bar at the left, right and top, and title stops a
        // row short of the bar's bottom, so a line of the frame colour is left around the title.
        gdi.fill(*dc, {bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom}, gdi::to_pixel(sys_color(COLOR_WINDOWFRAME)));
        Rect title{bar.left, bar.top, bar.right, bar.bottom - 1};
        gdi.fill(*dc, title, gdi::to_pixel(sys_color(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
        paint_caption(*dc, *w, title, active);
    }
    gdi.release_dc(hdc);
}

}  // namespace platform::user
