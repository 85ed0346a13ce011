// Message boxes: a dialog the platform lays out for the text -- its lines
// broken to fit, a stock icon beside it, the buttons centred below -- and
// runs modally, its loop calling the message filter as a dialog box's does.
#include "gdi/font.h"
#include "session.h"
#include "trace/trace.h"
#include "user/controls/controls.h"
#include "user/dialog.h"

#include <algorithm>

namespace platform::user {

namespace {

// Ids for the icon and the text, well away from the button ids, which double as the box's result.
constexpr WORD kIconId = 0xFFFE;
constexpr WORD kTextId = 0xFFFF;

BOOL CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            // lParam is the icon handle that message_box passed to create, or 0 for a box without
            // one.
            if (lParam) SendDlgItemMessage(hwnd, kIconId, STM_SETICON, static_cast<WPARAM>(lParam), 0);
            return TRUE;
        case WM_COMMAND: {
            // Escape in a box without Cancel is OK.
            WORD id = static_cast<WORD>(wParam);
            // A Yes/No box has neither Cancel nor OK, so Escape there answers IDNO.
            if (id == IDCANCEL && !GetDlgItem(hwnd, IDCANCEL)) id = GetDlgItem(hwnd, IDOK) ? IDOK : IDNO;
            // The id given here comes back from run_modal and becomes the result of MessageBox.
            session().dialogs.end(hwnd, static_cast<INT>(id));
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Bits 4 to 7 of the style pick the icon: 0x11 is masked to 0x10, MB_ICONHAND, and gives 32513. 0
// means no icon, and the layout then leaves no room for one.
WORD stock_icon(UINT style) {
    switch (style & 0xF0) {
        case MB_ICONHAND: return 32513;
        case MB_ICONQUESTION: return 32514;
        case MB_ICONEXCLAMATION: return 32515;
        case MB_ICONASTERISK: return 32516;
        default: return 0;
    }
}

// The low four bits pick the set, in order from left to right. The first button becomes the
// default, and an unknown value gets a lone OK.
std::vector<std::pair<WORD, const char*>> buttons_of(UINT style) {
    switch (style & 0x0F) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case 2: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case 3: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case 4: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case 5: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

}  // namespace

INT message_box(HWND owner, const char* text, const char* caption, UINT style) {
    auto& s = session();
    const char* face = "MS Sans Serif";
    const gdi::Font* font = s.gdi.fonts.get(face, 8, true);
    if (!font) return 0;
    Size units{font->average_width(), font->height()};
    auto du_x = [&](int px) { return static_cast<INT>((px * 4 + units.cx - 1) / units.cx); };
    auto du_y = [&](int px) { return static_cast<INT>((px * 8 + units.cy - 1) / units.cy); };

    WORD icon = stock_icon(style);
    Size screen = s.backend().screen_size();
    int max_width = std::max(120, screen.cx * 2 / 3 - (icon ? 48 : 0));
    std::vector<std::string> lines = wrap_lines(*font, text, max_width, false);
    int text_w = 0;
    for (const std::string& l : lines) text_w = std::max(text_w, font->width(l));
    int text_h = static_cast<int>(lines.size()) * font->height();

    // In dialog units from here on.
    auto buttons = buttons_of(style);
    const INT margin = 8, icon_du = icon ? du_x(32) : 0, gap = icon ? 8 : 0;
    const INT bw = 40, bh = 14, bgap = 6;
    INT tw = du_x(text_w + 2), th = du_y(text_h);
    INT row = static_cast<INT>(buttons.size() * bw + (buttons.size() - 1) * bgap);
    INT cx = std::max<INT>(margin + icon_du + gap + tw + margin, row + 2 * margin);
    INT top_h = std::max<INT>(th, icon ? du_y(32) : 0);
    INT cy = margin + top_h + margin + bh + margin;

    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    // Centred on the screen.
    t.x = static_cast<INT>((screen.cx - cx * units.cx / 4) / 2 * 4 / units.cx);
    t.y = static_cast<INT>((screen.cy - cy * units.cy / 8) / 2 * 8 / units.cy);
    t.caption = caption ? caption : "Error";
    t.points = 8;
    t.face = face;
    if (icon) t.items.push_back({margin, margin, 0, 0, kIconId, WS_CHILD | WS_VISIBLE | SS_ICON, "static", "", {}});
    t.items.push_back({static_cast<INT>(margin + icon_du + gap), static_cast<INT>(margin + (top_h - th) / 2), tw, th, kTextId,
                       WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, "static", text, {}});
    INT bx = static_cast<INT>((cx - row) / 2);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        DWORD bstyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
        t.items.push_back({static_cast<INT>(bx + i * (bw + bgap)), static_cast<INT>(margin + top_h + margin), bw, bh,
                           buttons[i].first, bstyle, "button", buttons[i].second, {}});
    }
    // The box's owner is its window's top-level window.
    Window* ow = s.windows.top_level_of(s.windows.get(owner));
    HWND top = ow ? ow->handle : HWND();
    t.style |= DS_ABSALIGN;
    std::vector<BYTE> bytes = build_template(t);
    HWND box = s.dialogs.create(HINSTANCE(), bytes, top, MessageBoxProc, icon ? s.icons.stock(icon).value : 0, "MessageBox");
    if (!box) return 0;
    return s.dialogs.run_modal(box, top, MSGF_DIALOGBOX);
}

}  // namespace platform::user

INT WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle) {
    // A null title is passed on as null, since message_box then supplies its own caption; a null
    // text becomes empty.
    INT result = platform::user::message_box(hwndParent, lpszText ? lpszText : "", lpszTitle, fuStyle);
    platform::trace::Call("MessageBox").handle(hwndParent).text(lpszText ? lpszText : "")
        .text(lpszTitle ? lpszTitle : "").num(fuStyle).returns(result);
    return result;
}
