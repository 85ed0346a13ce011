// X errors that are no fault of the run's.  Xlib ends the process at any X
// error; a saver drawing in a window another program owns, or SDL waking its
// own thread, meets errors that are no reason to end it.
#pragma once

#include <X11/Xlib.h>

namespace platform::sdl::x11 {

// The process's X error handler while the backend runs: made before SDL
// opens the display, so that SDL's own handler hands errors on to it and
// puts it back, not Xlib's, as it closes its connections (when the last
// errors arrive); gone after SDL has closed them.  Every error is fatal, as
// Xlib has it, but SDL's wake-up messages to a window already gone.
class Errors {
public:
    Errors();
    ~Errors();
    Errors(const Errors&) = delete;
    Errors& operator=(const Errors&) = delete;

private:
    int (*previous_)(Display*, XErrorEvent*);
};

// Errors on one connection that name one window (another program's, which
// it may destroy at any time) mark it gone in place of ending the process.
// The watch is the connection's, there until the connection closes: errors
// of requests made before may still arrive as it closes.
class WindowWatch {
public:
    // None when the connection refuses; the connection frees it.
    static const WindowWatch* start(Display* display, Window window);

    Window window() const { return window_; }
    // Whether an error has named the window since.
    bool gone() const { return gone_; }
    void mark_gone() { gone_ = true; }

private:
    explicit WindowWatch(Window window) : window_(window) {}
    static int release(XExtData* data);

    Window window_;
    bool gone_ = false;
};

}  // namespace platform::sdl::x11
