// Dialog boxes.  The resource compiler does not read DIALOG templates yet,
// so no module carries one and every dialog is reported as one that cannot
// be made (-1), which callers already handle.
#include "session.h"
#include "trace/trace.h"

INT WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC) {
    INT result = -1;
    platform::trace::Call("DialogBox").handle(hinst).text(lpszDlgTemp).handle(hwndOwner).returns(result);
    return result;
}

void WINAPI EndDialog(HWND hwndDlg, INT nResult) {
    platform::trace::Call("EndDialog").handle(hwndDlg).num(nResult).done();
}

BOOL WINAPI IsDialogMessage(HWND, LPMSG) { return FALSE; }
