/*
 * saverwnd.cpp -- the saver window and the rules that end it: AppInit,
 * DefScreenSaverProc and fnGetPassword.
 */
#include <windows.h>

#include "../resources/resource.h"
#include "../password/password.h"
#include "../zembrast/zembrast.h"
#include "scrnsave.h"

// Creates the full-screen saver window and decides when it may go away. Key presses, mouse buttons
// and a large enough pointer movement lead to DismissSaver, which asks fnGetPassword and posts
// WM_CLOSE only if that agrees. The default handling of WM_CLOSE destroys the window, and
// WM_DESTROY then ends the message loop. bDismissing is shared by these paths and keeps a second
// prompt from starting while one is up.
HWND hMainWindow;

static BOOL bPosRecorded;
static POINT ptRecorded;
static BOOL bDismissing;

static LRESULT DismissSaver(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL AppInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, INT nCmdShow, LPSTR lpszCmdLine)
{
    WNDCLASS wc;
    INT cxScreen, cyScreen;

    (void)nCmdShow;
    (void)lpszCmdLine;
    // A copy is already running, so this one ends without a window.
    if (hPrevInstance)
        return FALSE;

    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = ScreenSaverProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(ID_APP));
    wc.hCursor = NULL;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = "WindowsScreenSaverClass";
    if (!RegisterClass(&wc))
        return FALSE;

    /* Asked one after the other: the order of the arguments of a call is
       the compiler's to choose. */
    cxScreen = GetSystemMetrics(SM_CXSCREEN);
    cyScreen = GetSystemMetrics(SM_CYSCREEN);
    hMainWindow = CreateWindowEx(WS_EX_TOPMOST, "WindowsScreenSaverClass", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                 cxScreen, cyScreen, NULL, NULL, hInstance, NULL);
    return hMainWindow ? TRUE : FALSE;
}

/* A movement ends the saver once the pointer is more than 3 pixels from
   where it was first seen; the first movement only records that place. */
static LRESULT MouseMoved(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt;
    INT dx, dy;
    INT nDistance;

    if (!bPosRecorded) {
        // The position is asked for, not taken from lParam, because activation messages come here
        // too and theirs holds no pointer position.
        GetCursorPos(&ptRecorded);
        bPosRecorded = TRUE;
        return DefWindowProc(hWnd, msg, wParam, lParam);
    }
    GetCursorPos(&pt);
    dx = pt.x - ptRecorded.x;
    dy = pt.y - ptRecorded.y;
    if (dx < 0)
        dx = -dx;
    if (dy < 0)
        dy = -dy;
    // The two distances are added: 2 across and 1 down makes 3 and the saver stays, 2 across and 2
    // down makes 4 and ends it.
    nDistance = dx + dy;
    if (nDistance <= 3)
        return DefWindowProc(hWnd, msg, wParam, lParam);
    return DismissSaver(hWnd, msg, wParam, lParam);
}

/* Moves the pointer off the button's place before the prompt comes up. */
static void NudgeCursor(void)
{
    POINT pt;
    POINT ptMoved;
    INT xNew;

    GetCursorPos(&pt);
    SetCursorPos(pt.x + 1, pt.y + 1);
    GetCursorPos(&ptMoved);
    // Neither coordinate moved, as in the bottom right corner, so the step goes left instead. From
    // (100, 100) the pointer ends at (101, 99); from the corner (639, 479) it ends at (638, 478).
    if (ptMoved.x != (INT)(pt.x + 1) && ptMoved.y != (INT)(pt.y + 1))
        xNew = pt.x - 1;
    else
        xNew = pt.x + 1;
    SetCursorPos(xNew, pt.y - 1);
}

static LRESULT DismissSaver(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The prompt runs its own message loop, during which this window still receives messages.
    // After a right password the flag stays set, so nothing asks again before WM_CLOSE arrives.
    if (bDismissing)
        return 0;
    bDismissing = TRUE;
    if (fnGetPassword(hMainWindow)) {
        PostMessage(hWnd, WM_CLOSE, 0, 0L);
    } else {
        bDismissing = FALSE;
        SetFocus(hWnd);
        // Forgets the old position, so that the next movement records a new one instead of
        // bringing the prompt straight back.
        if (msg == WM_MOUSEMOVE)
            bPosRecorded = FALSE;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

LRESULT WINAPI DefScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        if (wParam == 0)
            return MouseMoved(hWnd, msg, wParam, lParam);
        break;

    case WM_SETCURSOR:
        SetCursor(NULL);
        break;

    case WM_NCACTIVATE:
        // Returning 0 refuses the deactivation. During a dismissal it must go through, or the
        // prompt could not become active.
        if (wParam == 0 && !bDismissing)
            return 0;
        break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return DismissSaver(hWnd, msg, wParam, lParam);

    case WM_SYSCOMMAND:
        // Keeps a second saver from being started and the window from being closed past the
        // password.
        if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)
            return 0;
        break;

    case WM_MOUSEMOVE:
        return MouseMoved(hWnd, msg, wParam, lParam);

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        NudgeCursor();
        return DismissSaver(hWnd, msg, wParam, lParam);
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

BOOL fnGetPassword(HWND hWnd)
{
    HINSTANCE hInst;
    FARPROC lpfnGetPassword;
    INT nResult;

    hInst = (HINSTANCE)GetWindowWord(hWnd, GWW_HINSTANCE);
    if (!GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile))
        return TRUE;

    lpfnGetPassword = MakeProcInstance((FARPROC)DlgGetPassword, hInst);
    if (!lpfnGetPassword)
        return FALSE;
    nResult = DialogBox(hInst, MAKEINTRESOURCE(DLG_ENTERPASSWORD), hWnd, (DLGPROC)lpfnGetPassword);
    FreeProcInstance(lpfnGetPassword);
    // Compared with TRUE because DialogBox returns -1 when it fails, which must not count as a
    // right password.
    return nResult == TRUE;
}
