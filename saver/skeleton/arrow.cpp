/*
 * arrow.cpp -- the spin arrow control "cpArrow": an up half and a down half
 * that report to the parent as a vertical scroll bar does, repeating while
 * a half is held down.  This saver registers no such control; the class is
 * here for savers whose dialogs use one.
 */
#include <windows.h>

#include "scrnsave.h"

#define ID_REPEAT 1
#define REPEAT_FIRST 400
#define REPEAT_NEXT 100

static UINT wHeldCode;

static void Report(HWND hWnd, UINT wCode)
{
    SendMessage(GetParent(hWnd), WM_VSCROLL, wCode, MAKELONG(0, (WORD)hWnd));
}

static void PaintArrows(HWND hWnd)
{
    PAINTSTRUCT ps;
    RECT rc;
    RECT rcHalf;
    INT nMiddle;

    BeginPaint(hWnd, &ps);
    GetClientRect(hWnd, &rc);
    nMiddle = (INT)((rc.top + rc.bottom) / 2);
    FillRect(ps.hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    rcHalf = rc;
    rcHalf.left = (INT)(rcHalf.left + 1);
    rcHalf.right = (INT)(rcHalf.right - 1);
    rcHalf.top = (INT)(rcHalf.top + 1);
    rcHalf.bottom = (INT)(nMiddle - 1);
    FillRect(ps.hdc, &rcHalf, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    rcHalf.top = (INT)(nMiddle + 1);
    rcHalf.bottom = (INT)(rc.bottom - 1);
    FillRect(ps.hdc, &rcHalf, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    EndPaint(hWnd, &ps);
}

LRESULT CALLBACK ArrowControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RECT rc;

    switch (msg) {
    case WM_PAINT:
        PaintArrows(hWnd);
        return 0L;

    case WM_LBUTTONDOWN:
        GetClientRect(hWnd, &rc);
        wHeldCode = (INT)HIWORD(lParam) < (rc.top + rc.bottom) / 2 ? SB_LINEUP : SB_LINEDOWN;
        SetCapture(hWnd);
        Report(hWnd, wHeldCode);
        SetTimer(hWnd, ID_REPEAT, REPEAT_FIRST, NULL);
        return 0L;

    case WM_TIMER:
        SetTimer(hWnd, ID_REPEAT, REPEAT_NEXT, NULL);
        Report(hWnd, wHeldCode);
        return 0L;

    case WM_LBUTTONUP:
        if (GetCapture() == hWnd) {
            KillTimer(hWnd, ID_REPEAT);
            ReleaseCapture();
            Report(hWnd, SB_ENDSCROLL);
        }
        return 0L;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

BOOL RegisterArrowClass(HINSTANCE hInst)
{
    WNDCLASS wc;

    wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = ArrowControlProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInst;
    wc.hIcon = NULL;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = NULL;
    wc.lpszMenuName = NULL;
    wc.lpszClassName = "cpArrow";
    return RegisterClass(&wc) != 0;
}
