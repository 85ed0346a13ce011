/*
 * zembrast.h -- the bouncing picture: its settings, its texts and the
 * run-time state that the saver window, the configuration dialog and the
 * password dialogs share.
 */
#ifndef ZEMBRAST_ZEMBRAST_H
#define ZEMBRAST_ZEMBRAST_H

#include <windows.h>

/* The settings, as read by GetIniSettings */
extern WORD wElapse;
extern INT xPosInit;
extern INT yPosInit;
extern INT xVelocInit;
extern INT nGravity;
extern BOOL bSound;
extern BOOL bPause;
extern BOOL bPassword;

/* Their keys in the saver's section */
extern char szSpeedName[6];
extern char szXPosName[10];
extern char szYPosName[10];
extern char szXVelocityName[10];
extern char szGravityName[8];
extern char szSoundName[6];
extern char szPauseName[16];

/* Texts of the string table */
extern char szIsPassword[22];
extern char szIniFile[13];
extern char szScreenSaver[22];
extern char szPassword[16];
extern char szDifferentPW[255];
extern char szChangePW[30];
extern char szBadOldPW[255];
extern char szNoHelpMemory[255];
extern char szHelpFile[13];
extern char szName[40];

/* The picture while it moves */
extern INT xPos;
extern INT yPos;
extern BOOL bBottom;
extern HBITMAP hbmImage;
extern LPSTR lpWave;

extern char szDIBName[10];

void GetIniEntries(void);
void GetIniSettings(void);
void WriteProfileInt(LPSTR szSection, LPSTR szKey, INT i);
void MoveImage(HWND hWnd);

#endif /* ZEMBRAST_ZEMBRAST_H */
