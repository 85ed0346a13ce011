// The controls of a dialog by their ids: texts, numbers, check states.
#include "session.h"
#include "trace/trace.h"

#include <cstdio>

using platform::session;

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The platform's reading of a number field: blanks around an optional
// minus sign (signed fields only) and decimal digits; anything else, or a
// number out of the field's range, is no number.
bool parse_int(const std::string& text, bool is_signed, long& value) {
    std::size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    bool negative = false;
    // The minus is taken only in a signed field. In an unsigned one it stays unread, the digit
    // loop then finds no digits, and "-5" is refused.
    if (is_signed && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::size_t digits = 0;
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        v = v * 10 + (text[i] - '0');
        // Capping at 65536 keeps v from overflowing on a long run of digits, while the loop still
        // walks to the last one. "99999" ends as 65536, which neither range accepts, with or
        // without the minus.
        if (v > 65536) v = 65536;  // out of range either way
    }
    while (i < text.size() && blank(text[i])) ++i;
    // A lone "-" has no digits, and "12a" stops before the end of the text; both are refused and
    // value is left as it was.
    if (!digits || i != text.size()) return false;
    if (negative) v = -v;
    if (is_signed ? (v < -32768 || v > 32767) : (v > 65535)) return false;
    value = v;
    return true;
}

}  // namespace

HWND WINAPI GetDlgItem(HWND hwndDlg, INT idControl) {
    platform::user::Window* dlg = session().windows.get(hwndDlg);
    if (!dlg) return nullptr;
    // Only direct children are looked at, and the first with the id wins. The cast keeps the low
    // 16 bits, so -1 finds the child whose id is 65535.
    for (platform::user::Window* c : dlg->children)
        if (c->id == static_cast<WORD>(idControl)) return c->handle;
    return nullptr;
}

void WINAPI SetDlgItemText(HWND hwndDlg, INT idControl, LPCSTR lpsz) {
    SetWindowText(GetDlgItem(hwndDlg, idControl), lpsz);
}

INT WINAPI GetDlgItemText(HWND hwndDlg, INT idControl, LPSTR lpsz, INT cbMax) {
    return GetWindowText(GetDlgItem(hwndDlg, idControl), lpsz, cbMax);
}

void WINAPI SetDlgItemInt(HWND hwndDlg, INT idControl, UINT uValue, BOOL fSigned) {
    char text[8];
    if (fSigned) std::snprintf(text, sizeof text, "%d", static_cast<INT>(uValue));
    else std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(uValue));
    SetDlgItemText(hwndDlg, idControl, text);
}

UINT WINAPI GetDlgItemInt(HWND hwndDlg, INT idControl, BOOL FAR* lpfTranslated, BOOL fSigned) {
    char text[64];
    GetDlgItemText(hwndDlg, idControl, text, sizeof text);
    long value = 0;
    bool ok = GetDlgItem(hwndDlg, idControl) && parse_int(text, fSigned != 0, value);
    if (lpfTranslated) *lpfTranslated = ok;
    // A negative number comes back in unsigned form, to be cast to INT by the caller. Failure also
    // gives 0, so only lpfTranslated tells it from a real zero.
    return ok ? static_cast<UINT>(value) : 0;
}

LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, INT idControl, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hwndDlg, idControl);
    // A missing control gives 0, so IsDlgButtonChecked reports it as unchecked.
    return item ? SendMessage(item, uMsg, wParam, lParam) : 0;
}

void WINAPI CheckDlgButton(HWND hwndDlg, INT idButton, UINT uCheck) {
    SendDlgItemMessage(hwndDlg, idButton, BM_SETCHECK, uCheck, 0);
}

UINT WINAPI IsDlgButtonChecked(HWND hwndDlg, INT idButton) {
    return static_cast<UINT>(SendDlgItemMessage(hwndDlg, idButton, BM_GETCHECK, 0, 0));
}
