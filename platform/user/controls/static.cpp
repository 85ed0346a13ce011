// The "static" control: a text (left-aligned and broken into lines,
// centred, or right-aligned, its mnemonic underlined) or an icon.
#include "session.h"
#include "user/controls/controls.h"
#include "user/dialog.h"

namespace platform::user {

namespace {

struct StaticData : ControlData {
    HICON icon;
};

StaticData& data(Window& w) {
    if (!w.control) w.control = std::make_unique<StaticData>();
    return static_cast<StaticData&>(*w.control);
}

void paint(HWND hwnd, Window& w) {
    auto& s = session();
    Painting painting(hwnd);
    if (gdi::DeviceContext* dc = painting.dc()) {
        const Rect& r = painting.client();
        s.gdi.fill(*dc, r, colour_of(COLOR_BTNFACE));
        int type = static_cast<int>(w.style & 0x0F);
        if (type == SS_ICON) {
            if (HICON icon = data(w).icon) s.icons.draw(s.gdi, *dc, 0, 0, icon);
        } else if (const gdi::Font* font = s.dialogs.font_for(hwnd)) {
            bool prefix = !(w.style & SS_NOPREFIX);
            Pixel colour = colour_of(w.enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
            std::vector<std::string> lines =
                type == SS_LEFT ? wrap_lines(*font, w.text, r.width(), prefix) : std::vector<std::string>{w.text};
            int y = 0;
            for (const std::string& line : lines) {
                if (y >= r.bottom) break;
                int width = mnemonic_text_width(*font, line, prefix);
                int x = type == SS_CENTER ? (r.width() - width) / 2 : type == SS_RIGHT ? r.width() - width : 0;
                draw_mnemonic_text(s.gdi, *dc, *font, x, y, line, colour, prefix);
                y += font->height();
            }
        }
    }
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = session();
    Window* w = s.windows.get(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_CREATE:
            // An icon named in the template comes from the module.
            if ((w->style & 0x0F) == SS_ICON && !w->text.empty()) data(*w).icon = LoadIcon(w->instance, w->text.c_str());
            return 0;
        case WM_PAINT:
            paint(hwnd, *w);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint fills all of it
        case WM_ENABLE:  // drawn grey while disabled
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case STM_SETICON: {
            HICON old = data(*w).icon;
            data(*w).icon = HICON(wParam);
            // An icon control takes the size of its icon (asked width first:
            // the trace is the same whatever the compiler's order).
            int cx = GetSystemMetrics(SM_CXICON);
            int cy = GetSystemMetrics(SM_CYICON);
            Rect r = Rect::from_size(w->rect.left, w->rect.top, cx, cy);
            s.windows.set_rect(hwnd, r, true);
            InvalidateRect(hwnd, nullptr, TRUE);
            return old.value;
        }
        case STM_GETICON:
            return data(*w).icon.value;
        case kTextChanged:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace platform::user
