/*
 * change.cpp -- the dialog that sets, changes or clears the screen-saver
 * password.
 */
#include <windows.h>

#include "../resources/resource.h"
#include "../skeleton/scrnsave.h"
#include "../zembrast/zembrast.h"
#include "password.h"

// Runs the change-password dialog, from its starting state to the new entry in the profile file.
// InitChangePassword has to come first, since it fills the control handles and szStoredPW that the
// other routines use. Text in szStoredPW means the old password must be typed before the new
// fields open; without it only the new fields are open. Passwords are compared and written in
// their scrambled form, so the stored one is never turned back into text.
static HWND hOldPWEdit;
static HWND hNewPWEdit;
static HWND hRetypePWEdit;
static HWND hOldPWText;
static HWND hNewPWText;
static HWND hRetypePWText;
static HWND hChangeOK;
static char szStoredPW[PWLEN + 1];
static BOOL bHelpShown;

static void InitChangePassword(HWND hDlg)
{
    hOldPWEdit = GetDlgItem(hDlg, ID_OLDPASSWORD);
    hNewPWEdit = GetDlgItem(hDlg, ID_NEWPASSWORD);
    hRetypePWEdit = GetDlgItem(hDlg, ID_RETYPEPASSWORD);
    hChangeOK = GetDlgItem(hDlg, IDOK);
    hOldPWText = GetDlgItem(hDlg, ID_OLDPASSWORDTEXT);
    hNewPWText = GetDlgItem(hDlg, ID_NEWPASSWORDTEXT);
    hRetypePWText = GetDlgItem(hDlg, ID_RETYPEPASSWORDTEXT);

    // The limit matches the PWLEN + 1 buffers, which hold the longest text and its terminator.
    PostMessage(hOldPWEdit, EM_LIMITTEXT, PWLEN, 0L);
    PostMessage(hNewPWEdit, EM_LIMITTEXT, PWLEN, 0L);
    PostMessage(hRetypePWEdit, EM_LIMITTEXT, PWLEN, 0L);

    GetPrivateProfileString(szScreenSaver, szPassword, "", szStoredPW, sizeof(szStoredPW), szIniFile);
    if (szStoredPW[0]) {
        EnableWindow(hNewPWEdit, FALSE);
        EnableWindow(hNewPWText, FALSE);
        EnableWindow(hRetypePWEdit, FALSE);
        EnableWindow(hRetypePWText, FALSE);
        SetFocus(hOldPWEdit);
    } else {
        EnableWindow(hOldPWEdit, FALSE);
        EnableWindow(hOldPWText, FALSE);
        // Cancel becomes the default button before OK is disabled, so that Enter does not fall on
        // a disabled button.
        SendMessage(hDlg, DM_SETDEFID, IDCANCEL, 0L);
        EnableWindow(hChangeOK, FALSE);
        SetFocus(hNewPWEdit);
    }
}

/* With a stored password, the new fields follow the old one. */
static void OldFieldChanged(HWND hDlg)
{
    char szOld[PWLEN + 1];
    BOOL bHasText;

    GetDlgItemText(hDlg, ID_OLDPASSWORD, szOld, sizeof(szOld));
    // A single character opens the new fields; whether the old password is right is not checked
    // until OK.
    bHasText = (signed char)szOld[0] != 0;
    EnableWindow(hNewPWEdit, bHasText);
    EnableWindow(hNewPWText, bHasText);
    EnableWindow(hRetypePWEdit, bHasText);
    EnableWindow(hRetypePWText, bHasText);
}

/* Without one, OK and the default button follow the new field. */
static void NewFieldChanged(HWND hDlg)
{
    char szNew[PWLEN + 1];

    GetDlgItemText(hDlg, ID_NEWPASSWORD, szNew, sizeof(szNew));
    // With a stored password OK is enabled even for an empty new field, because that is how the
    // password is cleared.
    if (szStoredPW[0]) {
        EnableWindow(hChangeOK, TRUE);
        return;
    }
    SendMessage(hDlg, DM_SETDEFID, szNew[0] ? IDOK : IDCANCEL, 0L);
    EnableWindow(hChangeOK, szNew[0] != 0);
}

static BOOL ChangePassword(HWND hDlg)
{
    char szOld[PWLEN + 1];
    char szNew[PWLEN + 1];
    char szRetyped[PWLEN + 1];

    GetDlgItemText(hDlg, ID_OLDPASSWORD, szOld, sizeof(szOld));
    ConvertString(szOld);
    GetDlgItemText(hDlg, ID_NEWPASSWORD, szNew, sizeof(szNew));
    GetDlgItemText(hDlg, ID_RETYPEPASSWORD, szRetyped, sizeof(szRetyped));

    // The typed text went through ConvertString above, so both sides are scrambled. With nothing
    // stored the comparison is skipped.
    if (szStoredPW[0] && lstrcmpi(szOld, szStoredPW)) {
        MessageBox(hDlg, szBadOldPW, szChangePW, MB_OK | MB_ICONHAND);
        SetDlgItemText(hDlg, ID_NEWPASSWORD, "");
        SetDlgItemText(hDlg, ID_RETYPEPASSWORD, "");
        SetDlgItemText(hDlg, ID_OLDPASSWORD, "");
        SetFocus(hOldPWEdit);
        return FALSE;
    }
    // Ignoring case here loses nothing, since ConvertString upper-cases the text: "Abc" and "aBC"
    // would be stored alike.
    if (lstrcmpi(szNew, szRetyped)) {
        MessageBox(hDlg, szDifferentPW, szChangePW, MB_OK | MB_ICONHAND);
        SetDlgItemText(hDlg, ID_NEWPASSWORD, "");
        SetDlgItemText(hDlg, ID_RETYPEPASSWORD, "");
        SetFocus(hNewPWEdit);
        return FALSE;
    }

    // EndDialog only marks the dialog to close once this procedure returns, so hDlg can still be
    // given to WinHelp below.
    EndDialog(hDlg, TRUE);
    ConvertString(szNew);
    WritePrivateProfileString(szScreenSaver, szPassword, szNew, szIniFile);
    if (bHelpShown)
        WinHelp(hDlg, szHelpFile, HELP_QUIT, 0L);
    return TRUE;
}

static void ShowHelp(HWND hDlg)
{
    bHelpShown = WinHelp(hDlg, szHelpFile, HELP_CONTEXT, IDH_CHANGEPASSWORD);
    if (!bHelpShown)
        MessageBox(hDlg, szNoHelpMemory, szName, MB_OK);
}

BOOL CALLBACK DlgChangePassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (msg == WM_INITDIALOG) {
        InitChangePassword(hDlg);
        // FALSE tells the dialog manager to keep the focus that InitChangePassword has set.
        return FALSE;
    }
    if (msg == WM_COMMAND) {
        switch (wParam) {
        case ID_HELP:
            ShowHelp(hDlg);
            return FALSE;
        case IDOK:
            return ChangePassword(hDlg);
        case IDCANCEL:
            EndDialog(hDlg, FALSE);
            if (bHelpShown)
                WinHelp(hDlg, szHelpFile, HELP_QUIT, 0L);
            return FALSE;
        case ID_OLDPASSWORD:
            OldFieldChanged(hDlg);
            return FALSE;
        case ID_NEWPASSWORD:
            NewFieldChanged(hDlg);
            return FALSE;
        }
        return FALSE;
    }
    // The message number is registered at run time, so it cannot be a case label.
    if (msg == MyHelpMessage) {
        ShowHelp(hDlg);
        return FALSE;
    }
    return FALSE;
}
