// Message boxes.  They are dialogs; until the dialog manager reads
// templates none can be shown, and MessageBox reports that (0).
#include "session.h"
#include "trace/trace.h"

INT WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle) {
    INT result = 0;
    platform::trace::Call("MessageBox").handle(hwndParent).text(lpszText ? lpszText : "")
        .text(lpszTitle ? lpszTitle : "").num(fuStyle).returns(result);
    return result;
}
