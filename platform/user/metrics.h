// System metrics and colours: the sizes of the platform's window parts and
// the colours of its classic look.
#pragma once

#include <windows.h>

namespace platform::user {

int metric(int index);
DWORD sys_color(int index);  // 0x00BBGGRR, as COLORREF

// A module installed as the pen extensions (tests only); SM_PENWINDOWS
// reports its handle.
void set_pen_windows(HMODULE module);

}  // namespace platform::user
