/*
 * Measures another program's window over a short-lived connection, and selects its shape events on
 * the caller's connection.
 */
#include "backends/sdl/x11/lent.h"

namespace platform::sdl::x11 {

namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<Size> window_size(const std::string& display_name, unsigned long window) {
    Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!display) return std::nullopt;
    // The handler is the process's, not the connection's: set only while
    // this one asks.
    auto previous = XSetErrorHandler(ignore_errors);
    XWindowAttributes a;
    Status ok = XGetWindowAttributes(display, static_cast<Window>(window), &a);
    // Errors still on their way must arrive before the previous handler is back.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    // A failed query leaves the attributes unset, so ok is tested first.
    if (!ok || a.width < 1 || a.height < 1) return std::nullopt;
    return Size{a.width, a.height};
}

void follow_shape(Display* display, Window window) {
    // Replaces this connection's whole mask on the window; other clients keep theirs.
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XFlush(display);
}

}  // namespace platform::sdl::x11
