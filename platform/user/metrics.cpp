/*
 * Answers queries for system metrics and colours from fixed values. The exceptions are the screen
 * size, asked of the backend on each call, and the pen module's handle, which set_pen_windows
 * stores for metric to read. GetSystemMetrics and GetSysColor are thin wrappers, and only the
 * first is traced.
 */
#include "user/metrics.h"

#include "session.h"
#include "trace/trace.h"

namespace platform::user {

namespace {

// Read afresh on each SM_PENWINDOWS query, so a change shows at once.
HMODULE g_pen_windows;

}  // namespace

void set_pen_windows(HMODULE module) { g_pen_windows = module; }

int metric(int index) {
    switch (index) {
        case SM_CXSCREEN: return session().backend().screen_size().cx;
        case SM_CYSCREEN: return session().backend().screen_size().cy;
        case SM_CXVSCROLL: return 17;
        case SM_CYHSCROLL: return 17;
        case SM_CYCAPTION: return 20;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return 18;
        case SM_CXFULLSCREEN: return session().backend().screen_size().cx;
        // The height left for the client area of a maximized window: a screen 480 high gives 461.
        case SM_CYFULLSCREEN: return session().backend().screen_size().cy - 19;
        case SM_MOUSEPRESENT: return 1;
        case SM_CXMIN: return 100;
        case SM_CYMIN: return 27;
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        case SM_PENWINDOWS: return g_pen_windows.value;
        // An unlisted index gives 0 and no error.
        default: return 0;
    }
}

// RGB puts red in the lowest byte, so the background colour RGB(0, 128, 128) comes back as
// 0x00808000. An unknown index gives black, which callers cannot tell from a colour that really is
// black, such as COLOR_MENUTEXT.
DWORD sys_color(int index) {
    // The platform's classic scheme.
    switch (index) {
        case COLOR_SCROLLBAR: return RGB(192, 192, 192);
        case COLOR_BACKGROUND: return RGB(0, 128, 128);
        case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
        case COLOR_INACTIVECAPTION: return RGB(255, 255, 255);
        case COLOR_MENU: return RGB(255, 255, 255);
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
        case COLOR_MENUTEXT: return RGB(0, 0, 0);
        case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
        case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
        case COLOR_ACTIVEBORDER: return RGB(192, 192, 192);
        case COLOR_INACTIVEBORDER: return RGB(192, 192, 192);
        case COLOR_APPWORKSPACE: return RGB(255, 255, 232);
        case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
        case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
        case COLOR_BTNFACE: return RGB(192, 192, 192);
        case COLOR_BTNSHADOW: return RGB(128, 128, 128);
        case COLOR_GRAYTEXT: return RGB(128, 128, 128);
        case COLOR_BTNTEXT: return RGB(0, 0, 0);
        case COLOR_INACTIVECAPTIONTEXT: return RGB(0, 0, 0);
        case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
        default: return RGB(0, 0, 0);
    }
}

}  // namespace platform::user

INT WINAPI GetSystemMetrics(INT nIndex) {
    // Goes through metric, so programs and the platform's own code see the same sizes.
    INT value = static_cast<INT>(platform::user::metric(nIndex));
    platform::trace::Call("GetSystemMetrics").num(nIndex).returns(value);
    return value;
}

DWORD WINAPI GetSysColor(INT nIndex) { return platform::user::sys_color(nIndex); }
