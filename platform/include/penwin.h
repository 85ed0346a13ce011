/*
 * penwin.h -- the part of the pen extensions' interface that an ordinary
 * application uses to register with them.  The pen extensions are a module
 * of their own, present only where SM_PENWINDOWS is not 0; their functions
 * are found with GetProcAddress.
 */
#ifndef ZEMBRAST_PENWIN_H
#define ZEMBRAST_PENWIN_H

#include <windows.h>

/* RegisterPenApp(wFlags, fRegister) */
#define RPA_DEFAULT 0x0001

#endif /* ZEMBRAST_PENWIN_H */
