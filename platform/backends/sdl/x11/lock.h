// The lock of a full-screen saver on X11: its window (made override-redirect,
// out of the window manager's hands) keeps the keyboard and the pointer
// grabbed on the X connection itself -- the pointer held inside one rectangle
// of the window -- and stays above every other window.  Other clients can
// map, raise, focus and grab what they like: keys and buttons come here.
// What they do to the window itself is undone as soon as it is heard of:
// moved, resized or reparented, it is put back; made see-through, opaque
// again; a window put inside it is put out; unmapped, it is mapped again
// and its grabs taken again.
#pragma once

#include "base/geometry.h"

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>

namespace platform::sdl::x11 {

class WindowWatch;

class ScreenLock {
public:
    // The lock of the window of the connection, which covers `cover` of the
    // root window, the pointer kept in `confine` (both in the root's
    // coordinates); it holds nothing yet.  Errors on its windows are the
    // watch's (another program may destroy them).
    static std::unique_ptr<ScreenLock> prepare(Display* display, Window window, const Rect& cover, const Rect& confine,
                                               WindowWatch& watch);
    ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

    // Takes both grabs, trying again for the patience while another program
    // holds one; whether it holds both.
    bool take(std::chrono::milliseconds patience);
    // Whether both grabs were held when last asked.
    bool held() const { return held_; }
    // Whether the window was destroyed (by another program): the lock is
    // then to be made again with a new window.
    bool destroyed() const;

    // Every X event of the connection (SDL hands them on): whatever was done
    // to the window is mended at once.
    void on_event(const XEvent& event);
    // Raises the window above any other, takes the focus back and both
    // grabs again, and reads whether they are held.
    void check();
    // The display's monitors changed: the window covers `cover` from now
    // on, the pointer kept in `confine`.
    void follow(const Rect& cover, const Rect& confine);

private:
    ScreenLock(Display* display, Window window, WindowWatch& watch)
        : display_(display), window_(window), watch_(watch) {}
    bool grab();
    void raise();
    void repaint();
    void make_confine();
    void keep_opaque(Atom property);

    Display* display_;
    Window window_;       // SDL's
    WindowWatch& watch_;  // the connection's
    Window confine_ = 0;  // an input-only window the pointer stays in
    Rect cover_;
    Rect confine_rect_;
    bool held_ = false;
    bool destroyed_ = false;
    Atom opacity_ = None;
    Atom bypass_compositor_ = None;
};

}  // namespace platform::sdl::x11
