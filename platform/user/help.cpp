// WinHelp.  The platform's help viewer is not there yet: every request
// fails (FALSE), as when the viewer cannot start.
#include "session.h"
#include "trace/trace.h"

BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, DWORD dwData) {
    BOOL ok = FALSE;
    platform::trace::Call("WinHelp").handle(hwnd).text(lpszHelpFile ? lpszHelpFile : "").num(fuCommand).num(dwData)
        .returns(ok);
    return ok;
}
