/*
 * password.h -- the screen-saver password: its scrambled stored form, the
 * prompt that asks for it, and the dialog that sets, changes or clears it.
 */
#ifndef ZEMBRAST_PASSWORD_H
#define ZEMBRAST_PASSWORD_H

#include <windows.h>

/* Password texts: at most 20 characters, in buffers of 21. */
#define PWLEN 20

BOOL TwiddleBits(LPSTR lpc, INT nValue);
void Encrypt(LPSTR lpszPassword);
void ConvertString(PSTR pszPassword);

BOOL CALLBACK DlgGetPassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DlgInvalidPassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DlgChangePassword(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

#endif /* ZEMBRAST_PASSWORD_H */
