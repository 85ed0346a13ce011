/*
 * moveimage.cpp -- one step of the animation: the picture moves, falls,
 * bounces off the bottom with its sound, starts again once it has left the
 * screen, and is drawn where it now is, with the strips of its old place
 * that it uncovered painted black.
 */
#include <mmsystem.h>
#include <windows.h>

#include "zembrast.h"

static INT yVeloc;

void MoveImage(HWND hWnd)
{
    RECT rcWnd;
    BITMAP bm;
    INT xPosOld, yPosOld;
    HDC hDC, hMemDC;
    HBITMAP hbmOld;
    RECT rcFill;

    GetClientRect(hWnd, &rcWnd);
    /* Without a picture to measure, it has no size. */
    bm.bmWidth = 0;
    bm.bmHeight = 0;
    GetObject(hbmImage, sizeof(BITMAP), (LPSTR)&bm);
    xPosOld = xPos;
    yPosOld = yPos;

    yVeloc = (INT)(yVeloc + nGravity);
    xPos = (INT)(xPos + xVelocInit);
    yPos = (INT)(yPos + yVeloc);

    if ((INT)(yPos + bm.bmHeight) > rcWnd.bottom && yVeloc > 0) {
        yVeloc = (INT)-yVeloc;
        if (bSound && lpWave)
            sndPlaySound(lpWave, SND_ASYNC | SND_NODEFAULT | SND_MEMORY);
        bBottom = 1;
    }

    if (xPos > rcWnd.right || yPos > rcWnd.bottom) {
        yVeloc = 0;
        xPos = xPosInit;
        yPos = yPosInit;
    }

    hDC = GetDC(hWnd);
    hMemDC = CreateCompatibleDC(hDC);
    hbmOld = (HBITMAP)SelectObject(hMemDC, hbmImage);
    if (hbmOld) {
        BitBlt(hDC, xPos, yPos, bm.bmWidth, bm.bmHeight, hMemDC, 0, 0, SRCCOPY);
        SelectObject(hMemDC, hbmOld);

        rcFill.left = xPosOld;
        rcFill.top = yPosOld;
        rcFill.right = xPos;
        rcFill.bottom = (INT)(yPosOld + bm.bmHeight);
        FillRect(hDC, &rcFill, (HBRUSH)GetStockObject(BLACK_BRUSH));

        rcFill.right = (INT)(xPosOld + bm.bmWidth);
        if (yPos > yPosOld) {
            rcFill.top = yPosOld;
            rcFill.bottom = yPos;
        } else {
            rcFill.top = (INT)(yPos + bm.bmHeight);
            rcFill.bottom = (INT)(yPosOld + bm.bmHeight);
        }
        FillRect(hDC, &rcFill, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    DeleteDC(hMemDC);
    ReleaseDC(hWnd, hDC);
}
