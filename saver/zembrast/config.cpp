/*
 * config.cpp -- the configuration dialog of the bouncing picture.
 */
#include <windows.h>

#include "../password/password.h"
#include "../resources/resource.h"
#include "../skeleton/scrnsave.h"
#include "zembrast.h"

/* The help file of the saver and its topic for this dialog. */
static char szConfigHelpFile[] = "zembrast.hlp";
#define IDH_CONFIGURE 100

// Both handles are taken when the dialog opens: one button is enabled and greyed with the
// protection box, the other gets the focus after the password dialog.
static HWND hSetPassword;
static HWND hIDOK;
static FARPROC fpDialog;

static void InitConfigure(HWND hDlg)
{
    // The texts must come first, because GetIniSettings takes the file name and the password key
    // from the strings loaded here.
    GetIniEntries();
    GetIniSettings();

    SetDlgItemInt(hDlg, ID_SPEED, wElapse, FALSE);
    // TRUE shows the value as signed, so a start left of the screen appears as -110 and not as a
    // large positive number.
    SetDlgItemInt(hDlg, ID_XPOS, xPosInit, TRUE);
    SetDlgItemInt(hDlg, ID_YPOS, yPosInit, TRUE);
    SetDlgItemInt(hDlg, ID_XVELOC, xVelocInit, TRUE);
    SetDlgItemInt(hDlg, ID_GRAVITY, nGravity, TRUE);

    SendDlgItemMessage(hDlg, ID_SOUND, BM_SETCHECK, bSound, 0L);
    SendDlgItemMessage(hDlg, ID_PAUSE, BM_SETCHECK, bPause, 0L);
    SendDlgItemMessage(hDlg, ID_PASSWORDPROTECTED, BM_SETCHECK, bPassword, 0L);

    hSetPassword = GetDlgItem(hDlg, ID_SETPASSWORD);
    EnableWindow(hSetPassword, bPassword);
    hIDOK = GetDlgItem(hDlg, IDOK);
}

static void SaveSettings(HWND hDlg)
{
    // An empty or non-numeric field reads as 0; passing NULL drops the flag that would tell this
    // from a typed 0.
    wElapse = GetDlgItemInt(hDlg, ID_SPEED, NULL, FALSE);
    xPosInit = (INT)GetDlgItemInt(hDlg, ID_XPOS, NULL, TRUE);
    yPosInit = (INT)GetDlgItemInt(hDlg, ID_YPOS, NULL, TRUE);
    xVelocInit = (INT)GetDlgItemInt(hDlg, ID_XVELOC, NULL, TRUE);
    nGravity = (INT)GetDlgItemInt(hDlg, ID_GRAVITY, NULL, TRUE);
    bSound = IsDlgButtonChecked(hDlg, ID_SOUND);
    bPause = IsDlgButtonChecked(hDlg, ID_PAUSE);
    bPassword = IsDlgButtonChecked(hDlg, ID_PASSWORDPROTECTED);

    WriteProfileInt(szAppName, szSpeedName, (INT)wElapse);
    WriteProfileInt(szAppName, szXPosName, xPosInit);
    WriteProfileInt(szAppName, szYPosName, yPosInit);
    WriteProfileInt(szAppName, szXVelocityName, xVelocInit);
    WriteProfileInt(szAppName, szGravityName, nGravity);
    WriteProfileInt(szAppName, szSoundName, bSound);
    WriteProfileInt(szAppName, szPauseName, bPause);
    WriteProfileInt(szAppName, szIsPassword, bPassword);
}

static void SetPassword(HWND hDlg)
{
    // The dialog procedure is called through a thunk bound to this instance. DialogBox is modal
    // and returns after the password dialog has closed, so the thunk can be freed right behind it.
    fpDialog = MakeProcInstance((FARPROC)DlgChangePassword, hMainInstance);
    if (!fpDialog)
        return;
    DialogBox(hMainInstance, MAKEINTRESOURCE(DLG_CHANGEPASSWORD), hDlg, (DLGPROC)fpDialog);
    FreeProcInstance(fpDialog);
    // With 1 in lParam, wParam is taken as the handle of the control to focus, here OK, and not as
    // a direction.
    SendMessage(hDlg, WM_NEXTDLGCTL, (WPARAM)hIDOK, 1L);
}

BOOL CALLBACK ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (msg == WM_INITDIALOG) {
        InitConfigure(hDlg);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        switch (wParam) {
        case IDOK:
            SaveSettings(hDlg);
            EndDialog(hDlg, TRUE);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, FALSE);
            return TRUE;
        case ID_PASSWORDPROTECTED:
            /* Any nonzero stored flag is a checked box: the click unchecks it. */
            bPassword = !bPassword;
            CheckDlgButton(hDlg, ID_PASSWORDPROTECTED, bPassword);
            EnableWindow(hSetPassword, bPassword);
            return FALSE;
        case ID_SETPASSWORD:
            SetPassword(hDlg);
            return FALSE;
        }
        return FALSE;
    }
    if (msg == MyHelpMessage) {
        WinHelp(hDlg, szConfigHelpFile, HELP_CONTEXT, IDH_CONFIGURE);
        return FALSE;
    }
    return FALSE;
}

BOOL WINAPI RegisterDialogClasses(HINSTANCE hInst)
{
    (void)hInst;
    // Nothing is registered here, so there is nothing that can fail.
    return TRUE;
}
