// The "edit" control, one line: a caret, a selection, typing, Backspace,
// Delete, Home, End and the arrows (with Shift to select), the mouse, a
// limit on the length (EM_LIMITTEXT), and masks in place of the
// characters of a password field (ES_PASSWORD).  Without ES_AUTOHSCROLL the
// text cannot grow beyond what the field shows.  Every change is told to
// the parent (EN_UPDATE, EN_CHANGE), as are focus (EN_SETFOCUS,
// EN_KILLFOCUS) and a refused character (EN_MAXTEXT).
#include "base/wiping.h"
#include "session.h"
#include "user/controls/controls.h"
#include "user/dialog.h"

#include <string.h>

#include <algorithm>

namespace platform::user {

namespace {

constexpr std::size_t kDefaultLimit = 30000;
constexpr int kMargin = 2;
constexpr char kMask = '*';
// Room a password field's text has from the start, so that typing into it
// never moves it (and leaves no copy behind in memory given back); kept
// out of swap where the system allows.
constexpr std::size_t kPasswordRoom = 256;

// The text itself lives in Window::text; caret and anchor are byte positions in it, from 0 to its
// size, and equal when nothing is selected. Either may be the larger, so readers go through
// sel_start and sel_end.
struct EditData : ControlData {
    std::size_t caret = 0;
    std::size_t anchor = 0;  // the other end of the selection
    std::size_t limit = kDefaultLimit;
    bool focused = false;
    bool dragging = false;
};

// Makes the state on first use, so whichever message arrives first finds it. The cast relies on
// w.control of an edit window being made here.
EditData& data(Window& w) {
    if (!w.control) w.control = std::make_unique<EditData>();
    return static_cast<EditData&>(*w.control);
}

// One mask per byte of text, so a position in the shown string is the same position in the real
// one; painting and hit testing depend on that.
std::string shown(const Window& w) {
    return (w.style & ES_PASSWORD) ? std::string(w.text.size(), kMask) : w.text;
}

const gdi::Font* font_of(HWND hwnd) { return session().dialogs.font_for(hwnd); }

std::size_t sel_start(const EditData& e) { return std::min(e.caret, e.anchor); }
std::size_t sel_end(const EditData& e) { return std::max(e.caret, e.anchor); }

// Called once text, caret and anchor agree again, so a parent that reads the field on EN_UPDATE or
// EN_CHANGE finds the new state.
void changed(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    notify_parent(hwnd, EN_UPDATE);
    notify_parent(hwnd, EN_CHANGE);
}

// What a password field held is wiped, never merely let go.
void wipe(std::string& text) {
    // explicit_bzero is not optimised away as a plain memset before release may be. It must come
    // before clear, which sets the size to 0.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// A password field's text, put together without copies on the way.
struct Secret {
    std::string text;
    Secret() { text.reserve(kPasswordRoom); }
    // Runs on each way out of replace_selection, the refusal included.
    ~Secret() { wipe(text); }
};

// Puts text in place of the selection, when it fits.
bool replace_selection(HWND hwnd, Window& w, const std::string& text) {
    EditData& e = data(w);
    Secret built;
    std::string& next = built.text;
    next.append(w.text, 0, sel_start(e)).append(text).append(w.text, sel_end(e));
    bool fits = next.size() <= e.limit;
    // A deletion passes empty text and skips the width test, so a text already wider than the
    // field can still be shortened.
    if (fits && !(w.style & ES_AUTOHSCROLL) && !text.empty()) {
        const gdi::Font* font = font_of(hwnd);
        std::string masked = (w.style & ES_PASSWORD) ? std::string(next.size(), kMask) : next;
        // Both margins come off the width: a client area 100 pixels wide takes 96 pixels of text.
        // Without a font nothing can be measured and the text is refused.
        fits = font && font->width(masked) <= w.client.width() - 2 * kMargin;
    }
    if (!fits) {
        MessageBeep(0);
        notify_parent(hwnd, EN_MAXTEXT);
        return false;
    }
    // Taken before caret and anchor move, because sel_start reads them.
    std::size_t at = sel_start(e) + text.size();
    // The old characters go first: assign may write a shorter text over them and leave the tail in
    // the buffer.
    if (w.style & ES_PASSWORD) wipe(w.text);
    w.text.assign(next);
    e.caret = e.anchor = at;
    changed(hwnd);
    return true;
}

// A click left of a character's middle lands before it, otherwise after it. With characters 8
// pixels wide and the margin of 2, x = 5 gives position 0, x = 6 gives 1, and an x beyond the text
// gives its size.
std::size_t position_at(HWND hwnd, const Window& w, int x) {
    const gdi::Font* font = font_of(hwnd);
    if (!font) return 0;
    std::string s = shown(w);
    int pen = kMargin;
    for (std::size_t i = 0; i < s.size(); ++i) {
        int advance = font->width(std::string_view(s).substr(i, 1));
        if (x < pen + advance / 2) return i;
        pen += advance;
    }
    return s.size();
}

void paint(HWND hwnd, Window& w) {
    auto& s = session();
    EditData& e = data(w);
    // Made before the font is checked, so BeginPaint and EndPaint run even when there is nothing
    // to draw with.
    Painting painting(hwnd);
    gdi::DeviceContext* dc = painting.dc();
    const gdi::Font* font = font_of(hwnd);
    if (dc && font) {
        const Rect& r = painting.client();
        s.gdi.fill(*dc, r, colour_of(w.enabled() ? COLOR_WINDOW : COLOR_BTNFACE));
        std::string text = shown(w);
        int y = (r.height() - font->height()) / 2;
        Pixel ink = colour_of(w.enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        std::size_t a = sel_start(e), b = sel_end(e);
        // A selection shows while the field has the focus, as three pieces: before, highlighted,
        // after. x0 and x1 are measured from the start of the text, like the caret below.
        if (e.focused && a != b) {
            int x0 = kMargin + font->width(std::string_view(text).substr(0, a));
            int x1 = x0 + font->width(std::string_view(text).substr(a, b - a));
            s.gdi.text(*dc, *font, kMargin, y, text.substr(0, a), ink);
            s.gdi.fill(*dc, {x0, y, x1, y + font->height()}, colour_of(COLOR_HIGHLIGHT));
            s.gdi.text(*dc, *font, x0, y, text.substr(a, b - a), colour_of(COLOR_HIGHLIGHTTEXT));
            s.gdi.text(*dc, *font, x1, y, text.substr(b), ink);
        } else {
            s.gdi.text(*dc, *font, kMargin, y, text, ink);
        }
        // The caret is a one-pixel bar painted with the text, which is why whatever moves it must
        // also invalidate the window.
        if (e.focused) {
            int cx = kMargin + font->width(std::string_view(text).substr(0, e.caret));
            s.gdi.fill(*dc, {cx, y, cx + 1, y + font->height()}, colour_of(COLOR_WINDOWTEXT));
        }
    }
}

// Clamping to the text's size lets callers pass caret + 1 at the end. Without extend the anchor
// follows and the selection collapses.
void move_caret(HWND hwnd, Window& w, std::size_t to, bool extend) {
    EditData& e = data(w);
    e.caret = std::min(to, w.text.size());
    if (!extend) e.anchor = e.caret;
    InvalidateRect(hwnd, nullptr, FALSE);
}

void key(HWND hwnd, Window& w, WPARAM vk) {
    EditData& e = data(w);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (vk) {
        case VK_LEFT:
            // With a selection and no Shift, Left goes to its start rather than one character
            // back; Right goes to its end likewise.
            move_caret(hwnd, w, e.caret == e.anchor || shift ? (e.caret ? e.caret - 1 : 0) : sel_start(e), shift);
            break;
        case VK_RIGHT:
            move_caret(hwnd, w, e.caret == e.anchor || shift ? e.caret + 1 : sel_end(e), shift);
            break;
        case VK_HOME:
            move_caret(hwnd, w, 0, shift);
            break;
        case VK_END:
            move_caret(hwnd, w, w.text.size(), shift);
            break;
        case VK_DELETE:
            // With nothing selected, the character after the caret is selected first, so that one
            // path does the deleting. At the end of the text nothing happens.
            if (e.caret == e.anchor && e.caret < w.text.size()) e.caret++;
            if (e.caret != e.anchor) replace_selection(hwnd, w, "");
            break;
        default:
            break;
    }
}

void character(HWND hwnd, Window& w, BYTE ch) {
    EditData& e = data(w);
    if (ch == '\b') {
        // Backspace selects the character before the caret in the same way; at position 0 there is
        // none.
        if (e.caret == e.anchor && e.caret > 0) e.anchor = e.caret - 1;
        if (e.caret != e.anchor) replace_selection(hwnd, w, "");
        return;
    }
    if (ch < 0x20 || ch == 0x7F) return;  // control characters type nothing
    replace_selection(hwnd, w, std::string(1, static_cast<char>(ch)));
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = session();
    Window* w = s.windows.get(hwnd);
    if (!w) return 0;
    EditData& e = data(*w);
    switch (msg) {
        case WM_CREATE:
            e.caret = e.anchor = 0;
            if (w->style & ES_PASSWORD) {
                w->text.reserve(kPasswordRoom);
                lock_in_memory(w->text.data(), w->text.capacity() + 1);
            }
            return 0;
        case WM_NCDESTROY:
            if (w->style & ES_PASSWORD) wipe(w->text);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_PAINT:
            paint(hwnd, *w);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_ENABLE:  // drawn grey while disabled
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_SETFOCUS:
            e.focused = true;
            s.backend().show_keyboard((w->style & ES_PASSWORD) ? Typing::Password : Typing::Text);
            InvalidateRect(hwnd, nullptr, FALSE);
            notify_parent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            e.focused = false;
            e.anchor = e.caret;
            s.backend().show_keyboard(Typing::None);
            InvalidateRect(hwnd, nullptr, FALSE);
            notify_parent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_CHAR:
            character(hwnd, *w, static_cast<BYTE>(wParam));
            return 0;
        case WM_KEYDOWN:
            key(hwnd, *w, wParam);
            return 0;
        case WM_LBUTTONDOWN:
            s.windows.set_focus(hwnd);
            if ((w = s.windows.get(hwnd))) {
                move_caret(hwnd, *w, position_at(hwnd, *w, static_cast<INT>(LOWORD(lParam))), GetKeyState(VK_SHIFT) < 0);
                data(*w).dragging = true;
                s.windows.set_capture(hwnd);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (e.dragging) move_caret(hwnd, *w, position_at(hwnd, *w, static_cast<INT>(LOWORD(lParam))), true);
            return 0;
        case WM_LBUTTONUP:
            if (e.dragging) {
                e.dragging = false;
                if (s.windows.capture() == hwnd) s.windows.set_capture(nullptr);
            }
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case EM_LIMITTEXT:
            e.limit = wParam ? wParam : kDefaultLimit;
            return 0;
        case EM_SETSEL: {
            std::size_t a = LOWORD(lParam), b = HIWORD(lParam);
            if (b == 0xFFFF || b > w->text.size()) b = w->text.size();
            e.anchor = std::min(a, w->text.size());
            e.caret = b;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case EM_GETSEL:
            return MAKELRESULT(sel_start(e), sel_end(e));
        case kTextChanged:
            e.caret = e.anchor = 0;
            changed(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace platform::user
