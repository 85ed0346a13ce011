/*
 * resource.h -- identifiers of the module's resources, shared by the
 * resource script and the code.
 */
#ifndef ZEMBRAST_RESOURCE_H
#define ZEMBRAST_RESOURCE_H

/* String table */
#define idsIsPassword 1000
#define idsIniFile 1001
#define idsScreenSaver 1002
#define idsPassword 1003
#define idsDifferentPW 1004
#define idsChangePW 1005
#define idsBadOldPW 1006
#define idsAppName 1007
#define idsNoHelpMemory 1008
#define idsHelpFile 1009

/* Icon group */
#define ID_APP 100

/* Dialog templates */
#define DLG_CHANGEPASSWORD 2000
#define DLG_ENTERPASSWORD 2001
#define DLG_INVALIDPASSWORD 2002
#define DLG_SCRNSAVECONFIGURE 2003

/* Controls of the configuration dialog */
#define ID_SPEED 101
#define ID_XPOS 102
#define ID_YPOS 103
#define ID_XVELOC 104
#define ID_GRAVITY 105
#define ID_SOUND 106
#define ID_PAUSE 107
#define ID_PASSWORDPROTECTED 108
#define ID_SETPASSWORD 109

/* Controls of the change-password dialog */
#define ID_OLDPASSWORDTEXT 100
#define ID_NEWPASSWORDTEXT 101
#define ID_RETYPEPASSWORDTEXT 102
#define ID_OLDPASSWORD 104
#define ID_NEWPASSWORD 105
#define ID_RETYPEPASSWORD 106
#define ID_HELP 109

/* Controls of the password prompt and the notice */
#define ID_PASSWORDTEXT 103
#define ID_PASSWORD 107
#define ID_ICON 108

/* The help topic of the change-password dialog in the platform's help file */
#define IDH_CHANGEPASSWORD 9000

#endif /* ZEMBRAST_RESOURCE_H */
