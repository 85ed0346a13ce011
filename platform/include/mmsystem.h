/*
 * mmsystem.h -- the platform's multimedia extensions: sound from memory.
 */
#ifndef ZEMBRAST_MMSYSTEM_H
#define ZEMBRAST_MMSYSTEM_H

#include <windows.h>

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010

/*
 * Plays a sound: with SND_MEMORY, lpszSound is a complete RIFF WAVE image
 * in the caller's memory, which must stay valid until the sound has ended
 * or is stopped.  A null lpszSound stops the sound that plays.  Sounds
 * always play asynchronously; names of sounds are not supported.
 */
BOOL WINAPI sndPlaySound(LPCSTR lpszSound, UINT fuSound);

#endif /* ZEMBRAST_MMSYSTEM_H */
