/*
 * saverproc.cpp -- the window procedure of the full-screen saver window.
 */
#include <windows.h>

#include "../skeleton/scrnsave.h"
#include "zembrast.h"

#define ID_TIMER 200

static WORD wTimer;

LRESULT CALLBACK ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RECT rc;

    switch (msg) {
    case WM_CREATE:
        GetIniEntries();
        GetIniSettings();
        wTimer = SetTimer(hWnd, ID_TIMER, wElapse, NULL);
        xPos = xPosInit;
        yPos = yPosInit;
        break;

    case WM_ERASEBKGND:
        GetClientRect(hWnd, &rc);
        FillRect((HDC)wParam, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        return 0L;

    case WM_DESTROY:
        if (wTimer)
            KillTimer(hWnd, ID_TIMER);
        break;
    }
    return DefScreenSaverProc(hWnd, msg, wParam, lParam);
}
