/*
 * prompt.cpp -- the password prompt over the running saver, and the notice
 * that the password was wrong.
 */
#include <windows.h>

#include "../resources/resource.h"
#include "../skeleton/scrnsave.h"
#include "../zembrast/zembrast.h"
#include "password.h"

// Asks for the password and reports through the DialogBox result: TRUE for a match, FALSE for
// Cancel or a wrong entry. A wrong entry makes CheckPassword run the notice as a second modal
// dialog inside the first and then close the prompt, so one prompt allows one attempt. Both
// dialogs hold on to the activation by answering the messages that would take it away; bNoticeUp
// and bNoticeClosing mark when it has to pass.
static BOOL bNoticeUp;
static FARPROC lpfnNotice;
static BOOL bNoticeClosing;

static void CentreDialog(HWND hDlg)
{
    RECT rc;
    INT x, y;

    GetWindowRect(hDlg, &rc);
    // Half the screen less half the dialog: on a 640-pixel screen, a dialog from 100 to 300 gives
    // 320 + (-200) / 2 = 220, and so spans 220 to 420.
    x = (INT)(GetSystemMetrics(SM_CXSCREEN) / 2 + (INT)(rc.left - rc.right) / 2);
    y = (INT)(GetSystemMetrics(SM_CYSCREEN) / 2 + (INT)(rc.top - rc.bottom) / 2);
    MoveWindow(hDlg, x, y, rc.right - rc.left, rc.bottom - rc.top, FALSE);
}

static void InitPrompt(HWND hDlg)
{
    SendDlgItemMessage(hDlg, ID_ICON, STM_SETICON, (WPARAM)LoadIcon(NULL, IDI_EXCLAMATION), 0L);
    SetWindowText(hDlg, szName);
    CentreDialog(hDlg);
    PostMessage(GetDlgItem(hDlg, ID_PASSWORD), EM_LIMITTEXT, PWLEN, 0L);
    ShowWindow(hDlg, SW_SHOWNORMAL);
    EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
}

static BOOL ClosePrompt(HWND hDlg)
{
    // Puts the standard system menu back, undoing the greyed Close item from InitPrompt.
    GetSystemMenu(hDlg, TRUE);
    EndDialog(hDlg, FALSE);
    return FALSE;
}

/* Compared, the typed text and the stored form leave no copy behind. */
static void WipeText(LPSTR lpsz, INT cb)
{
    // Volatile keeps the compiler from dropping writes to buffers that are not read again.
    volatile char FAR *lp = lpsz;

    while (cb-- > 0)
        *lp++ = '\0';
}

static BOOL CheckPassword(HWND hDlg, HINSTANCE hInst)
{
    char szTyped[PWLEN + 1];
    char szStored[PWLEN + 1];
    BOOL bRight;

    GetDlgItemText(hDlg, ID_PASSWORD, szTyped, sizeof(szTyped));
    GetPrivateProfileString(szScreenSaver, szPassword, "", szStored, sizeof(szStored), szIniFile);
    ConvertString(szTyped);
    bRight = !lstrcmpi(szStored, szTyped);
    WipeText(szTyped, sizeof(szTyped));
    WipeText(szStored, sizeof(szStored));
    if (bRight) {
        EndDialog(hDlg, TRUE);
        return TRUE;
    }

    // Set before the notice appears, or DlgGetPassword would refuse to give up the activation to
    // it. It holds until the notice has closed.
    bNoticeUp = TRUE;
    lpfnNotice = MakeProcInstance((FARPROC)DlgInvalidPassword, hInst);
    DialogBox(hInst, MAKEINTRESOURCE(DLG_INVALIDPASSWORD), hDlg, (DLGPROC)lpfnNotice);
    FreeProcInstance(lpfnNotice);
    bNoticeUp = FALSE;
    return ClosePrompt(hDlg);
}

BOOL CALLBACK DlgGetPassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HINSTANCE hInst;

    (void)lParam;
    hInst = (HINSTANCE)GetWindowWord(hDlg, GWW_HINSTANCE);
    switch (msg) {
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        /* Keep the activation, unless the notice takes it. */
        return wParam == 0 && !bNoticeUp;

    case WM_INITDIALOG:
        InitPrompt(hDlg);
        return TRUE;

    case WM_COMMAND:
        if (wParam == IDOK)
            return CheckPassword(hDlg, hInst);
        if (wParam == IDCANCEL)
            return ClosePrompt(hDlg);
        return FALSE;

    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            // The nonzero handle serves as TRUE: the command counts as handled, and the switch to
            // another window does not happen.
            return bNoticeUp ? FALSE : (BOOL)hDlg;
        case SC_CLOSE:
        case SC_TASKLIST:
        case SC_HOTKEY:
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

BOOL CALLBACK DlgInvalidPassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (msg) {
    case WM_NCACTIVATE:
        return wParam == 0 && !bNoticeClosing;

    case WM_INITDIALOG:
        // The flag is static and still set from an earlier notice, so it is cleared each time one
        // opens.
        bNoticeClosing = FALSE;
        SendDlgItemMessage(hDlg, ID_ICON, STM_SETICON, (WPARAM)LoadIcon(NULL, IDI_HAND), 0L);
        ShowWindow(hDlg, SW_SHOWNORMAL);
        SetWindowText(hDlg, szName);
        return TRUE;

    case WM_COMMAND:
        // Set before EndDialog, so that the deactivation that comes with closing is let through.
        bNoticeClosing = TRUE;
        EndDialog(hDlg, TRUE);
        return TRUE;

    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            return (BOOL)hDlg;
        case SC_TASKLIST:
        case SC_HOTKEY:
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
