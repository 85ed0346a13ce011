// The lock of a full-screen saver on X11: its window (made override-redirect,
// out of the window manager's hands) keeps the keyboard and the pointer
// grabbed on the X connection itself -- the pointer held inside one rectangle
// of the window -- and stays above every other window.  Other clients can
// map, raise, focus and grab what they like: keys and buttons come here.
#pragma once

#include "base/geometry.h"

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>

namespace platform::sdl::x11 {

class ScreenLock {
public:
    // Takes both grabs for the window of the connection, trying again for
    // the patience while another program holds one; none, with the reason,
    // when it could not.
    static std::unique_ptr<ScreenLock> take(Display* display, Window window, const Rect& confine,
                                            std::chrono::milliseconds patience, std::string& why);
    ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

    // Every X event of the connection (SDL hands them on): a window over
    // ours or our window unmapped is mended at once.
    void on_event(const XEvent& event);
    // Raises the window above any other, takes the focus back and both
    // grabs again; at least once a second.
    void check();

private:
    ScreenLock(Display* display, Window window) : display_(display), window_(window) {}
    bool grab();
    void raise();

    Display* display_;
    Window window_;      // SDL's
    Window confine_ = 0;  // an input-only window the pointer stays in
};

}  // namespace platform::sdl::x11
