/*
 * winmain.cpp -- entry and run modes of the screen-saver shell: WinMain,
 * DoConfigureDialog and the F1 message filter.
 */
#include <penwin.h>
#include <windows.h>

#include "../resources/resource.h"
#include "scrnsave.h"

typedef VOID(FAR PASCAL* LPFNREGISTERPENAPP)(WORD, BOOL);

HINSTANCE hMainInstance;
UINT MyHelpMessage;
static FARPROC fpMessageFilter;
static HOOKPROC fnNextMsgFilterHookFunc;

INT PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, INT nCmdShow)
{
    LPFNREGISTERPENAPP lpfnRegisterPenApp;
    MSG msg;
    INT nResult;

    hMainInstance = hInstance;

    /* Register with the pen extensions when they are present. */
    lpfnRegisterPenApp = (LPFNREGISTERPENAPP)GetProcAddress((HINSTANCE)GetSystemMetrics(SM_PENWINDOWS),
                                                            "RegisterPenApp");
    if (lpfnRegisterPenApp)
        (*lpfnRegisterPenApp)(RPA_DEFAULT, TRUE);

    LoadString(hInstance, idsAppName, szAppName, sizeof(szAppName));

    /* F1 in any dialog of the program asks that dialog for help. */
    MyHelpMessage = RegisterWindowMessage(szAppName);
    if (MyHelpMessage) {
        fpMessageFilter = MakeProcInstance((FARPROC)HelpMessageFilterHookFunction, hMainInstance);
        /* Without its procedure instance the filter is simply not there. */
        if (fpMessageFilter)
            fnNextMsgFilterHookFunc = SetWindowsHook(WH_MSGFILTER, (HOOKPROC)fpMessageFilter);
    }

    if (!lstrcmpi(lpszCmdLine, "/s") || !lstrcmpi(lpszCmdLine, "-s") || !lstrcmpi(lpszCmdLine, "s")) {
        if (!AppInit(hInstance, hPrevInstance, nCmdShow, lpszCmdLine)) {
            nResult = 0;
        } else {
            while (GetMessage(&msg, NULL, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            nResult = (INT)msg.wParam;
        }
    } else if (!lstrcmpi(lpszCmdLine, "/c") || !lstrcmpi(lpszCmdLine, "-c") || !lstrcmpi(lpszCmdLine, "c")) {
        nResult = DoConfigureDialog(hInstance, TRUE);
    } else {
        nResult = DoConfigureDialog(hInstance, FALSE);
    }

    if (lpfnRegisterPenApp)
        (*lpfnRegisterPenApp)(RPA_DEFAULT, FALSE);
    if (MyHelpMessage) {
        UnhookWindowsHook(WH_MSGFILTER, (HOOKPROC)fpMessageFilter);
        FreeProcInstance(fpMessageFilter);
    }
    return nResult;
}

INT DoConfigureDialog(HINSTANCE hInst, BOOL fOwner)
{
    FARPROC lpfnConfigure;
    HWND hwndOwner;

    lpfnConfigure = MakeProcInstance((FARPROC)ScreenSaverConfigureDialog, hInst);
    if (!lpfnConfigure)
        return 0;

    hwndOwner = fOwner ? GetActiveWindow() : NULL;
    if (RegisterDialogClasses(hInst)) {
        hMainWindow = NULL;
        DialogBox(hInst, MAKEINTRESOURCE(DLG_SCRNSAVECONFIGURE), hwndOwner, (DLGPROC)lpfnConfigure);
    }
    FreeProcInstance(lpfnConfigure);
    return 1;
}

LRESULT CALLBACK HelpMessageFilterHookFunction(INT nCode, WPARAM wParam, LPMSG lpMsg)
{
    HWND hWnd;
    HWND hParent;

    if (nCode < 0)
        return DefHookProc(nCode, wParam, lpMsg, &fnNextMsgFilterHookFunc);
    if (nCode != MSGF_DIALOGBOX)
        return 0;
    if (lpMsg->message != WM_KEYDOWN || lpMsg->wParam != VK_F1)
        return DefHookProc(nCode, wParam, lpMsg, &fnNextMsgFilterHookFunc);

    /* The dialog itself: the first window up from the key's window that is
       not a child.  A record without a window asks the active window. */
    hWnd = lpMsg->hwnd ? lpMsg->hwnd : GetActiveWindow();
    while (hWnd && (GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD)) {
        hParent = (HWND)GetWindowWord(hWnd, GWW_HWNDPARENT);
        if (!hParent)
            break;
        hWnd = hParent;
    }
    if (hWnd)
        PostMessage(hWnd, MyHelpMessage, 0, 0L);
    return 1;
}
