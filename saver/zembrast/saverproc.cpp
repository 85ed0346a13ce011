/*
 * saverproc.cpp -- the window procedure of the full-screen saver window:
 * the picture and its sound come at creation and go at destruction, and
 * every tick moves the picture or counts one tick of the pause after a
 * bounce.
 */
#include <mmsystem.h>
#include <windows.h>

#include "../skeleton/scrnsave.h"
#include "zembrast.h"

#define ID_TIMER 200
#define PAUSE_TICKS 10

char szDIBName[10] = "Krelvanor";
static HGLOBAL hresWave;
static WORD wTimer;

static void CreateImage(HWND hWnd)
{
    HRSRC hResInfo;

    GetIniEntries();
    GetIniSettings();
    hbmImage = LoadBitmap(hMainInstance, szDIBName);
    hResInfo = FindResource(hMainInstance, "Sound", "WAVE");
    if (hResInfo) {
        hresWave = LoadResource(hMainInstance, hResInfo);
        if (hresWave)
            lpWave = (LPSTR)LockResource(hresWave);
    }
    wTimer = SetTimer(hWnd, ID_TIMER, wElapse, NULL);
    xPos = xPosInit;
    yPos = yPosInit;
}

static void DestroyImage(HWND hWnd)
{
    if (hbmImage)
        DeleteObject(hbmImage);
    if (wTimer)
        KillTimer(hWnd, ID_TIMER);
    sndPlaySound(NULL, 0);
    if (lpWave)
        UnlockResource(hresWave);
    if (hresWave)
        FreeResource(hresWave);
}

LRESULT CALLBACK ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static WORD wBottomCount;
    RECT rc;

    switch (msg) {
    case WM_CREATE:
        CreateImage(hWnd);
        break;

    case WM_TIMER:
        if (bPause && bBottom) {
            if (++wBottomCount == PAUSE_TICKS) {
                wBottomCount = 0;
                bBottom = FALSE;
            }
        } else {
            MoveImage(hWnd);
        }
        break;

    case WM_ERASEBKGND:
        GetClientRect(hWnd, &rc);
        FillRect((HDC)wParam, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        return 0L;

    case WM_DESTROY:
        DestroyImage(hWnd);
        break;
    }
    return DefScreenSaverProc(hWnd, msg, wParam, lParam);
}
