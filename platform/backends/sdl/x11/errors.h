// X errors that are no fault of the run's.  Xlib ends the process at any X
// error; a saver drawing in a window another program owns, or SDL waking its
// own thread, meets errors that are no reason to end it.
#pragma once

#include <X11/Xlib.h>

#include <vector>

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

// Errors on one connection that name a watched window (another program's,
// which it may destroy at any time, or the saver's own, which another
// program may destroy) mark it gone in place of ending the process.  The
// watch is the connection's, there until the connection closes: errors of
// requests made before may still arrive as it closes.
class WindowWatch {
public:
    // None when the connection refuses; the connection frees it.
    static WindowWatch* start(Display* display);

    void watch(Window window);
    void forget(Window window);
    // Whether an error has named the window since it was watched.
    bool gone(Window window) const;
    // An error named the resource: true when it is a watched window.
    bool mark_gone(unsigned long resource);

private:
    WindowWatch() = default;
    static int release(XExtData* data);

    struct Watched {
        Window window;
        bool gone;
    };
    std::vector<Watched> windows_;
};

}  // namespace platform::sdl::x11
