/*
 * scrnsave.h -- the contract between the screen-saver shell and the saver
 * it runs.
 *
 * The saver supplies ScreenSaverProc, ScreenSaverConfigureDialog and
 * RegisterDialogClasses.  The shell supplies DefScreenSaverProc, and it fills
 * hMainInstance, szAppName and MyHelpMessage before it calls any of the
 * three.
 */
#ifndef ZEMBRAST_SCRNSAVE_H
#define ZEMBRAST_SCRNSAVE_H

#include <windows.h>

/* Supplied by the saver */
LRESULT CALLBACK ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HINSTANCE hInst);

/* Supplied by the shell */
LRESULT WINAPI DefScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HelpMessageFilterHookFunction(INT nCode, WPARAM wParam, LPMSG lpMsg);
LRESULT CALLBACK ArrowControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL RegisterArrowClass(HINSTANCE hInst);

BOOL AppInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, INT nCmdShow, LPSTR lpszCmdLine);
INT DoConfigureDialog(HINSTANCE hInst, BOOL fOwner);
BOOL fnGetPassword(HWND hWnd);

extern HINSTANCE hMainInstance;
extern HWND hMainWindow;
extern UINT MyHelpMessage;
extern char szAppName[40];

#endif /* ZEMBRAST_SCRNSAVE_H */
