// Menus.  The platform has no menus yet: windows have no system menu to
// hand out, and changing an item of none fails.
#include <windows.h>

HMENU WINAPI GetSystemMenu(HWND, BOOL) { return nullptr; }

BOOL WINAPI EnableMenuItem(HMENU hmenu, UINT, UINT) {
    return hmenu ? 0 : -1;
}
