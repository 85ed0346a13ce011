/*
 * scramble.cpp -- the stored form of the password: upper-cased, then
 * scrambled character by character, the same in every program that shares
 * the password.  No routine turns a stored form back into text.
 */
#include <windows.h>

#include "password.h"

/* The character that enters each pass at its first position.  Every
   program that checks the shared password must be built with the same. */
#ifndef PASS_CONSTANT
#define PASS_CONSTANT 0x5A
#endif

/* What a scrambling step may produce: printable ASCII but for the three
   characters the profile file gives a meaning ("=", "[", "]"), two quotes
   of the upper half, and 0xA0 to 0xFF. */
static BOOL IsValidChar(BYTE c)
{
    if (c >= 0x21 && c <= 0x7E)
        return c != '=' && c != '[' && c != ']';
    if (c == 0x91 || c == 0x92)
        return TRUE;
    return c >= 0xA0;
}

BOOL TwiddleBits(LPSTR lpc, INT nValue)
{
    BYTE t;

    t = (BYTE)((BYTE)*lpc ^ (BYTE)(nValue & 0xFF));
    if (!IsValidChar(t))
        return FALSE;
    *lpc = (char)t;
    return TRUE;
}

void Encrypt(LPSTR lpszPassword)
{
    INT n;
    INT i;
    char c;
    char chNeighbour;

    n = lstrlen(lpszPassword);

    /* Forward over the text. */
    for (i = 0; i < n; i++) {
        c = lpszPassword[i];
        if (i == 0) {
            TwiddleBits(&c, n);
            TwiddleBits(&c, PASS_CONSTANT);
        } else {
            chNeighbour = lpszPassword[i - 1];
            TwiddleBits(&c, n);
            TwiddleBits(&c, i);
            TwiddleBits(&c, (BYTE)chNeighbour);
        }
        lpszPassword[i] = c;
    }

    /* Backward over the result, for texts of two characters or more. */
    if (n < 2)
        return;
    for (i = n - 1; i >= 0; i--) {
        c = lpszPassword[i];
        if (i == n - 1) {
            TwiddleBits(&c, n);
            TwiddleBits(&c, PASS_CONSTANT);
        } else {
            chNeighbour = lpszPassword[i + 1];
            TwiddleBits(&c, n);
            TwiddleBits(&c, i);
            TwiddleBits(&c, (BYTE)chNeighbour);
        }
        lpszPassword[i] = c;
    }
}

void ConvertString(PSTR pszPassword)
{
    AnsiUpper(pszPassword);
    Encrypt(pszPassword);
}
