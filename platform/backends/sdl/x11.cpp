#include "backends/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::sdl::x11 {

namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

unsigned long g_foreign = 0;
bool g_foreign_gone = false;
int (*g_previous_handler)(Display*, XErrorEvent*) = nullptr;

// Errors on the foreign window mean that its owner has destroyed it; any
// other error is what it always was.
int on_error(Display* display, XErrorEvent* e) {
    if (g_foreign && e->resourceid == g_foreign) {
        g_foreign_gone = true;
        return 0;
    }
    return g_previous_handler ? g_previous_handler(display, e) : 0;
}

}  // namespace

std::optional<Size> window_size(const char* display_name, unsigned long window) {
    Display* display = XOpenDisplay(display_name);
    if (!display) return std::nullopt;
    // The handler is the process's, not the connection's: set only while
    // this one asks.
    auto previous = XSetErrorHandler(ignore_errors);
    XWindowAttributes a;
    Status ok = XGetWindowAttributes(display, static_cast<Window>(window), &a);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (!ok || a.width < 1 || a.height < 1) return std::nullopt;
    return Size{a.width, a.height};
}

bool follow_foreign_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    g_foreign = info.info.x11.window;
    g_previous_handler = XSetErrorHandler(on_error);
    // Only what tells of its shape: the keyboard and the mouse of that
    // window stay its owner's.
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    XFlush(info.info.x11.display);
    return true;
}

bool foreign_window_gone() { return g_foreign_gone; }

}  // namespace platform::sdl::x11
