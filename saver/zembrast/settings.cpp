/*
 * settings.cpp -- the saver's settings in control.ini and the texts of its
 * string table.
 */
#include <windows.h>

#include "../resources/resource.h"
#include "../skeleton/scrnsave.h"
#include "zembrast.h"

// Holds the settings, texts and animation state that the saver shares as globals, and moves the
// settings between memory and the ini file. Loading has a fixed order: GetIniEntries fills in the
// file name and the password key, and GetIniSettings then looks up the values with them.
// WriteProfileInt stores one value at a time in the same file, so it too needs the texts loaded
// first.
WORD wElapse;
INT xPosInit;
INT yPosInit;
INT xVelocInit;
INT nGravity;
BOOL bSound;
BOOL bPause;
BOOL bPassword;

// Each array fits its text and the terminator exactly, as "Speed" takes 5 + 1 = 6; the header
// repeats the sizes.
char szSpeedName[6] = "Speed";
char szXPosName[10] = "xPosition";
char szYPosName[10] = "yPosition";
char szXVelocityName[10] = "xVelocity";
char szGravityName[8] = "Gravity";
char szSoundName[6] = "Sound";
char szPauseName[16] = "Pause at bottom";

char szAppName[40];
char szIsPassword[22];
char szIniFile[13];
char szScreenSaver[22];
char szPassword[16];
char szDifferentPW[255];
char szChangePW[30];
char szBadOldPW[255];
char szNoHelpMemory[255];
char szHelpFile[13];
char szName[40] = "Quorvane";

INT xPos;
INT yPos;
BOOL bBottom;
HBITMAP hbmImage;
LPSTR lpWave;

void GetIniEntries(void)
{
    LoadString(hMainInstance, idsIsPassword, szIsPassword, sizeof(szIsPassword));
    LoadString(hMainInstance, idsIniFile, szIniFile, sizeof(szIniFile));
    LoadString(hMainInstance, idsScreenSaver, szScreenSaver, sizeof(szScreenSaver));
    LoadString(hMainInstance, idsPassword, szPassword, sizeof(szPassword));
    LoadString(hMainInstance, idsDifferentPW, szDifferentPW, sizeof(szDifferentPW));
    LoadString(hMainInstance, idsChangePW, szChangePW, sizeof(szChangePW));
    LoadString(hMainInstance, idsBadOldPW, szBadOldPW, sizeof(szBadOldPW));
    LoadString(hMainInstance, idsHelpFile, szHelpFile, sizeof(szHelpFile));
    LoadString(hMainInstance, idsNoHelpMemory, szNoHelpMemory, sizeof(szNoHelpMemory));
}

void GetIniSettings(void)
{
    // With the defaults a tick comes every 50 ms: x goes from -110 to 0 in 22 steps of 5, while
    // the falling speed grows 3, 6, 9, a drop of 18 after three ticks.
    wElapse = GetPrivateProfileInt(szAppName, szSpeedName, 50, szIniFile);
    xPosInit = (INT)GetPrivateProfileInt(szAppName, szXPosName, -110, szIniFile);
    yPosInit = (INT)GetPrivateProfileInt(szAppName, szYPosName, 0, szIniFile);
    xVelocInit = (INT)GetPrivateProfileInt(szAppName, szXVelocityName, 5, szIniFile);
    nGravity = (INT)GetPrivateProfileInt(szAppName, szGravityName, 3, szIniFile);
    bSound = (BOOL)GetPrivateProfileInt(szAppName, szSoundName, 1, szIniFile);
    bPause = (BOOL)GetPrivateProfileInt(szAppName, szPauseName, 1, szIniFile);
    bPassword = (BOOL)GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile);
}

void WriteProfileInt(LPSTR szSection, LPSTR szKey, INT i)
{
    char achBuf[40];

    // A negative value is written as its unsigned pattern, and the INT cast on reading restores
    // it: with a 16-bit INT, -110 is stored as 65426 and comes back as -110.
    wsprintf(achBuf, "%u", i);
    WritePrivateProfileString(szSection, szKey, achBuf, szIniFile);
}
