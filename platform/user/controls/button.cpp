// The "button" control: push buttons (the default one outlined), check
// boxes (automatic or not), radio buttons and group boxes, in the
// platform's 3-D look; used with the mouse (press, move off, release) and
// with Space; a click is told to the parent as BN_CLICKED.
#include "session.h"
#include "user/controls/controls.h"
#include "user/dialog.h"

#include <algorithm>

namespace platform::user {

namespace {

constexpr int kBox = 13;  // a check box's square

// What a button remembers between messages. tracking means that a mouse press began here and has
// not been released; pushed is how the button looks, and goes off and on as the mouse leaves and
// returns during that press.
struct ButtonData : ControlData {
    WORD check = 0;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
};

// Made on first use, so no message has to come first. The cast relies on the control slot of a
// button window holding nothing but a ButtonData.
ButtonData& data(Window& w) {
    if (!w.control) w.control = std::make_unique<ButtonData>();
    return static_cast<ButtonData&>(*w.control);
}

// The kind of button is in the low four bits of the style, so BM_SETSTYLE can change it while the
// window lives.
int type_of(const Window& w) { return static_cast<int>(w.style & 0x0F); }
bool is_push(int t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }
bool is_radio(int t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// A push button shows as the default while it has the focus, and the
// dialog's default button does while no push button has it.
bool looks_default(HWND hwnd, const Window& w) {
    auto& s = session();
    HWND focus = s.windows.focus();
    if (focus == hwnd) return true;
    // Another push button of the same dialog has the focus and takes the outline over; one in a
    // different dialog does not count.
    if (is_push_button(focus) && s.dialogs.of(focus) == s.dialogs.of(hwnd)) return false;
    Dialog* d = s.dialogs.of(hwnd);
    // Outside a dialog there is no default id to compare with, so the style decides.
    return d ? d->def_id == w.id : type_of(w) == BS_DEFPUSHBUTTON;
}

void paint_push(HWND hwnd, Window& w, gdi::DeviceContext& dc, const gdi::Font& font, const Rect& r) {
    auto& g = session().gdi;
    ButtonData& b = data(w);
    bool def = looks_default(hwnd, w);
    g.fill(dc, r, colour_of(COLOR_BTNFACE));
    // The outline, a pixel wider for the default button, corners left out.
    int edge = def ? 2 : 1;
    Pixel frame = colour_of(COLOR_WINDOWFRAME);
    g.fill(dc, {r.left + 1, r.top, r.right - 1, r.top + edge}, frame);
    g.fill(dc, {r.left + 1, r.bottom - edge, r.right - 1, r.bottom}, frame);
    g.fill(dc, {r.left, r.top + 1, r.left + edge, r.bottom - 1}, frame);
    g.fill(dc, {r.right - edge, r.top + 1, r.right, r.bottom - 1}, frame);
    // The face starts inside the outline, so a default button has a face one pixel smaller on each
    // side.
    Rect face = r.inflate(-edge, -edge);
    draw_raised(g, dc, face, b.pushed);
    int tw = mnemonic_text_width(font, w.text);
    // A pressed button's text moves one pixel right and down with its face.
    int tx = r.left + (r.width() - tw) / 2 + (b.pushed ? 1 : 0);
    int ty = r.top + (r.height() - font.height()) / 2 + (b.pushed ? 1 : 0);
    draw_mnemonic_text(g, dc, font, tx, ty, w.text, colour_of(w.enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (b.focused) g.focus_frame(dc, {tx - 2, ty, tx + tw + 2, ty + font.height()});
}

void paint_check(Window& w, gdi::DeviceContext& dc, const gdi::Font& font, const Rect& r) {
    auto& g = session().gdi;
    ButtonData& b = data(w);
    int t = type_of(w);
    g.fill(dc, r, colour_of(COLOR_BTNFACE));
    int by = r.top + (r.height() - kBox) / 2;
    Rect box = Rect::from_size(r.left, by, kBox, kBox);
    Pixel ink = colour_of(w.enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (is_radio(t)) {
        for (int y = 0; y < kBox; ++y)
            for (int x = 0; x < kBox; ++x) {
                // Distances are squared and taken from the centre of the 13-pixel square, at 6. Up
                // to 36 lies in the disc, and above 25 is its ring: (12, 6) gives 36 and is ink,
                // (11, 6) gives 25 and is background. The dot takes up to 6, so (8, 7) with 5 is
                // in and (8, 8) with 8 is out.
                double dx = x - 6, dy = y - 6, d2 = dx * dx + dy * dy;
                if (d2 <= 36) g.plot(dc, box.left + x, box.top + y, d2 > 25 ? ink : colour_of(COLOR_WINDOW));
                if (b.check && d2 <= 6) g.plot(dc, box.left + x, box.top + y, ink);
            }
        g.touched(dc, box);
    } else {
        g.fill(dc, box, b.pushed ? colour_of(COLOR_BTNFACE) : colour_of(COLOR_WINDOW));
        g.frame(dc, box, ink);
        if (b.check == 1) {  // the platform's cross
            // i runs from 2 to 10 and the second stroke mirrors it at 12 - i, so the strokes meet
            // at 6 and stay clear of the frame.
            for (int i = 2; i < kBox - 2; ++i) {
                g.plot(dc, box.left + i, box.top + i, ink);
                g.plot(dc, box.left + kBox - 1 - i, box.top + i, ink);
            }
            g.touched(dc, box);
        } else if (b.check == 2) {
            g.fill(dc, box.inflate(-2, -2), colour_of(COLOR_GRAYTEXT));
        }
    }
    int tx = box.right + 4;
    int ty = r.top + (r.height() - font.height()) / 2;
    int tw = draw_mnemonic_text(g, dc, font, tx, ty, w.text, ink);
    if (b.focused) g.focus_frame(dc, {tx - 1, ty, tx + tw + 1, ty + font.height()});
}

void paint_group(Window& w, gdi::DeviceContext& dc, const gdi::Font& font, const Rect& r) {
    auto& g = session().gdi;
    // The top line of the frame runs through the middle of the title's height.
    int line = r.top + font.height() / 2;
    g.frame(dc, {r.left, line, r.right, r.bottom}, colour_of(COLOR_WINDOWFRAME));
    if (!w.text.empty()) {
        int tw = mnemonic_text_width(font, w.text);
        // Breaks the line behind the title, with two pixels to spare on either side of the text.
        // The inside of the box is not filled, which leaves the controls within it alone.
        g.fill(dc, {r.left + 6, r.top, r.left + 10 + tw, r.top + font.height()}, colour_of(COLOR_BTNFACE));
        draw_mnemonic_text(g, dc, font, r.left + 8, r.top, w.text, colour_of(w.enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
}

void paint(HWND hwnd, Window& w) {
    // Made before the font is looked up, so that BeginPaint and EndPaint run even when nothing can
    // be drawn; without them the area would stay invalid and WM_PAINT would keep coming.
    Painting painting(hwnd);
    gdi::DeviceContext* dc = painting.dc();
    const gdi::Font* font = session().dialogs.font_for(hwnd);
    if (dc && font) {
        const Rect& r = painting.client();
        int t = type_of(w);
        if (is_push(t)) paint_push(hwnd, w, *dc, *font, r);
        else if (t == BS_GROUPBOX) paint_group(w, *dc, *font, r);
        else paint_check(w, *dc, *font, r);
    }
}

void set_pushed(HWND hwnd, Window& w, bool pushed) {
    // WM_MOUSEMOVE calls this for every move of a press, so an unchanged state must not cause a
    // repaint.
    if (data(w).pushed == pushed) return;
    data(w).pushed = pushed;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Changes the check state first and tells the parent last, so a parent that asks with BM_GETCHECK
// during BN_CLICKED gets the new state. Kinds that are not automatic are only reported, and their
// state is left to the parent.
void click(HWND hwnd, Window& w) {
    auto& wm = session().windows;
    ButtonData& b = data(w);
    switch (type_of(w)) {
        case BS_AUTOCHECKBOX:
            b.check = b.check ? 0 : 1;
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        case BS_AUTO3STATE:
            // Goes 0, 1, 2 and back to 0.
            b.check = static_cast<WORD>((b.check + 1) % 3);
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        case BS_AUTORADIOBUTTON:
            // The others of its group let go.
            if (w.parent) {
                auto& c = w.parent->children;
                auto at = std::find(c.begin(), c.end(), &w);
                // A group runs from the nearest child at or before this one with WS_GROUP up to
                // the next child that has it. With A (WS_GROUP), B, C and D (WS_GROUP), a click on
                // C walks back to A, clears A and B, and stops at D. The test for first lets the
                // loop past A's own WS_GROUP.
                auto first = at;
                while (first != c.begin() && !((*first)->style & WS_GROUP)) --first;
                for (auto it = first; it != c.end() && (it == first || !((*it)->style & WS_GROUP)); ++it)
                    if (*it != &w && is_radio_button((*it)->handle) && (*it)->control) {
                        static_cast<ButtonData&>(*(*it)->control).check = 0;
                        InvalidateRect((*it)->handle, nullptr, FALSE);
                    }
            }
            b.check = 1;
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        default:
            break;
    }
    if (wm.get(hwnd)) notify_parent(hwnd, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = session();
    Window* w = s.windows.get(hwnd);
    if (!w) return 0;
    ButtonData& b = data(*w);
    int t = type_of(*w);
    switch (msg) {
        case WM_CREATE:
            if (t == BS_GROUPBOX) w->ex_style |= WS_EX_TRANSPARENT;
            return 0;
        case WM_PAINT:
            paint(hwnd, *w);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_ENABLE:  // drawn grey while disabled
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_SETFOCUS:
            b.focused = true;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            b.focused = false;
            b.pushed = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (t == BS_GROUPBOX) return 0;
            s.windows.set_focus(hwnd);
            if (!(w = s.windows.get(hwnd))) return 0;
            b.tracking = true;
            s.windows.set_capture(hwnd);
            set_pushed(hwnd, *w, true);
            return 0;
        case WM_MOUSEMOVE:
            if (b.tracking) {
                Point p{static_cast<INT>(LOWORD(lParam)), static_cast<INT>(HIWORD(lParam))};
                set_pushed(hwnd, *w, Rect{0, 0, w->client.width(), w->client.height()}.contains(p));
            }
            return 0;
        case WM_LBUTTONUP:
            if (b.tracking) {
                b.tracking = false;
                if (s.windows.capture() == hwnd) s.windows.set_capture(nullptr);
                bool inside = b.pushed;
                set_pushed(hwnd, *w, false);
                if (inside) click(hwnd, *w);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && t != BS_GROUPBOX && !(lParam & (1L << 30))) set_pushed(hwnd, *w, true);
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && b.pushed) {
                set_pushed(hwnd, *w, false);
                click(hwnd, *w);
            }
            return 0;
        case kButtonClick:
            click(hwnd, *w);
            return 0;
        case BM_GETCHECK:
            return b.check;
        case BM_SETCHECK: {
            // A box of two states takes any state but 0 as checked; one of
            // three states has 2 at most.
            int type = type_of(*w);
            b.check = (type == BS_3STATE || type == BS_AUTO3STATE) ? std::min<WORD>(wParam, 2) : (wParam ? 1 : 0);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case BM_GETSTATE:
            return b.check | (b.pushed ? 4 : 0) | (b.focused ? 8 : 0);
        case BM_SETSTATE:
            set_pushed(hwnd, *w, wParam != 0);
            return 0;
        case BM_SETSTYLE:
            w->style = (w->style & ~0xFFFFu) | (wParam & 0xFFFF);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case kTextChanged:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE:
            if (is_push(t)) return DLGC_BUTTON | (looks_default(hwnd, *w) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
            if (is_radio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (t == BS_GROUPBOX) return DLGC_STATIC;
            return DLGC_BUTTON;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace platform::user
