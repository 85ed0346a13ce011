/*
 * Registers the window classes of the dialog and its controls, and holds the drawing and text
 * helpers that those controls share. The helpers for marked text all go through plain(), so that a
 * width measured and a text drawn agree on which '&' are shown. wrap_lines splits at line ends and
 * then lets line_fit cut each piece to the width, keeping the '&' marks in its lines for the
 * drawing to interpret. Window tests look the handle up anew and answer false when it names no
 * window.
 */
#include "user/controls/controls.h"

#include "kernel/ansi.h"
#include "session.h"
#include "user/dialog.h"
#include "user/metrics.h"

namespace platform::user {

namespace {

bool is_class(HWND hwnd, const char* name) {
    Window* w = session().windows.get(hwnd);
    return w && w->wclass && ansi::equal_nocase(w->wclass->name.c_str(), name);
}

int button_type(HWND hwnd) {
    Window* w = session().windows.get(hwnd);
    // -1 matches no button style, so a missing window is never taken for a kind of button.
    return w ? static_cast<int>(w->style & 0x0F) : -1;
}

// The text without its '&' marks, and where the underlined character is.
std::string plain(std::string_view text, bool prefix, std::size_t* underline) {
    std::string out;
    if (underline) *underline = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "Sa&ve" gives "Save" with the underline at 2, and "&&" gives a plain '&'. An '&' at the
        // very end has nothing to mark and is shown. With several marks the last one gets the
        // underline.
        if (prefix && text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && underline) *underline = out.size();
        }
        out += text[i];
    }
    return out;
}

}  // namespace

void register_controls() {
    auto& wm = session().windows;
    auto add = [&](const char* name, WNDPROC proc, UINT style, int extra, HBRUSH background) {
        WNDCLASS wc{};
        wc.style = style;
        wc.lpfnWndProc = proc;
        wc.cbWndExtra = static_cast<INT>(extra);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        wc.lpszClassName = name;
        wm.register_class(wc, true);
    };
    add(kDialogClass, DialogWindowProc, CS_SAVEBITS | CS_DBLCLKS, DLGWINDOWEXTRA, nullptr);
    add("static", StaticProc, 0, 0, nullptr);
    add("button", ButtonProc, CS_DBLCLKS, 0, nullptr);
    add("edit", EditProc, CS_DBLCLKS, 0, nullptr);
    // add() gives every class the arrow, so the edit class gets its text cursor afterwards.
    if (WindowClass* c = const_cast<WindowClass*>(wm.find_class("edit", nullptr)))
        c->cursor = LoadCursor(nullptr, IDC_IBEAM);
}

bool is_static(HWND hwnd) { return is_class(hwnd, "static"); }
bool is_edit(HWND hwnd) { return is_class(hwnd, "edit"); }
bool is_push_button(HWND hwnd) {
    int t = button_type(hwnd);
    return is_class(hwnd, "button") && (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON);
}
bool is_radio_button(HWND hwnd) {
    int t = button_type(hwnd);
    return is_class(hwnd, "button") && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}
bool is_group_box(HWND hwnd) { return is_class(hwnd, "button") && button_type(hwnd) == BS_GROUPBOX; }

void notify_parent(HWND control, WORD code) {
    auto& wm = session().windows;
    Window* w = wm.get(control);
    // A window that is not a child gets no notice sent, even when it has a parent.
    if (!w || !w->parent || !w->is_child()) return;
    // The 16-bit packing: the id in wParam, the control's handle in the low word of lParam and the
    // code in the high word.
    wm.send(w->parent->handle, WM_COMMAND, w->id, MAKELPARAM(control.value, code));
}

// Holds BeginPaint and EndPaint together for the life of the object. Callers must check dc()
// before drawing; the client rectangle starts at 0, 0 and stays as it was made if the window is
// not found.
Painting::Painting(HWND hwnd) : hwnd_(hwnd) {
    HDC hdc = BeginPaint(hwnd, &ps_);
    dc_ = session().gdi.dc(hdc);
    if (Window* w = session().windows.get(hwnd)) client_ = {0, 0, w->client.width(), w->client.height()};
}

Painting::~Painting() { EndPaint(hwnd_, &ps_); }

Pixel colour_of(int sys_colour) { return gdi::to_pixel(sys_color(sys_colour)); }

void draw_raised(gdi::Gdi& gdi, gdi::DeviceContext& dc, const Rect& r, bool pressed) {
    gdi.fill(dc, r, colour_of(COLOR_BTNFACE));
    Pixel light = colour_of(COLOR_BTNHIGHLIGHT), dark = colour_of(COLOR_BTNSHADOW);
    // A pressed face has a single dark line at the top and left and no light edge, so it looks
    // sunk.
    if (pressed) {
        gdi.fill(dc, {r.left, r.top, r.right, r.top + 1}, dark);
        gdi.fill(dc, {r.left, r.top, r.left + 1, r.bottom}, dark);
        return;
    }
    // Two lines of light at the top and left, two of shadow at the bottom and right.
    for (int i = 0; i < 2; ++i) {
        gdi.fill(dc, {r.left, r.top + i, r.right - i, r.top + i + 1}, light);
        gdi.fill(dc, {r.left + i, r.top, r.left + i + 1, r.bottom - i}, light);
        gdi.fill(dc, {r.left + i, r.bottom - 1 - i, r.right, r.bottom - i}, dark);
        gdi.fill(dc, {r.right - 1 - i, r.top + i, r.right - i, r.bottom}, dark);
    }
}

int mnemonic_text_width(const gdi::Font& font, std::string_view text, bool prefix) {
    return font.width(plain(text, prefix, nullptr));
}

int draw_mnemonic_text(gdi::Gdi& gdi, gdi::DeviceContext& dc, const gdi::Font& font, int x, int y,
                       std::string_view text, Pixel colour, bool prefix) {
    std::size_t underline;
    std::string shown = plain(text, prefix, &underline);
    gdi.text(dc, font, x, y, shown, colour);
    if (underline != std::string::npos) {
        // Measured on the text as shown, without its marks, so the line sits under the right
        // character. It is one pixel high, one pixel below the baseline's row.
        int ux = x + font.width(std::string_view(shown).substr(0, underline));
        int uw = font.width(std::string_view(shown).substr(underline, 1));
        gdi.fill(dc, {ux, y + font.ascent() + 1, ux + uw, y + font.ascent() + 2}, colour);
    }
    return font.width(shown);
}

namespace {

// How much of the text goes on one line: up to the last blank that fits, or
// all of it; a word longer than the line, as much of it as fits (at least a
// character).  Each character is measured once, and only as far as a line
// reaches, so wrapping a long text costs its length.
std::size_t line_fit(const gdi::Font& font, std::string_view rest, int width, bool prefix) {
    if (rest.empty()) return 0;
    int complete = 0;  // the width of what is shown so far
    bool amp = false;  // an '&' that shows the character after it
    // any_fit starts at 1 so that a line too narrow for any character still takes one; with 0 the
    // loop in wrap_lines would never end.
    std::size_t blank_fit = 0, any_fit = 1;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        BYTE c = static_cast<BYTE>(rest[i]);
        if (prefix && c == '&' && !amp) {
            amp = true;
        } else {
            amp = false;
            complete += font.advance(c);
        }
        // A line cut right after the '&' shows the '&' itself.
        int shown = complete + (amp ? font.advance('&') : 0);
        if (shown <= width) {
            any_fit = i + 1;
            if (i + 1 == rest.size()) return rest.size();
            // The cut falls before the blank, so the line does not end in one; wrap_lines drops
            // the blanks that follow.
            if (rest[i + 1] == ' ') blank_fit = i + 1;
        }
        // Tests complete and not shown: a mark's '&' may be too wide for the line while the
        // character it marks still fits, so the loop must go on to that character.
        if (complete > width) break;
    }
    return blank_fit ? blank_fit : any_fit;
}

}  // namespace

std::vector<std::string> wrap_lines(const gdi::Font& font, std::string_view text, int width, bool prefix) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Start may equal the size, so a text ending in a line end gets a last empty line: "a\n" gives
    // "a" and "". An empty text gives one empty line.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view rest = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Runs at least once, so that an empty line is kept. With every character 10 wide and a
        // width of 40, "ab cd" is cut at 2, loses its blank and leaves "cd" for the next line.
        do {
            std::size_t fit = line_fit(font, rest, width, prefix);
            lines.emplace_back(rest.substr(0, fit));
            rest.remove_prefix(fit);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        } while (!rest.empty());
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace platform::user
