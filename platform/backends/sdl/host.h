// How the SDL backend shows the platform's screen: one object a display
// mode, chosen once at start-up.  A mode opens its window, shows or hides the
// pointer, deals with the window events that concern it and says whether it
// holds its lock; the backend around it fetches and translates the events,
// presents the screen and plays the sound the same way in every mode.
//
//   mode              its window                                 input      its lock
//   desktop_window    an ordinary window on the pointer's monitor  the user's  none
//   x11_lock          over every monitor, out of the window       the user's  keyboard and pointer grabbed
//                     manager's hands (backends/sdl/x11/lock.h)                on the X connection
//   plain_fullscreen  SDL's full screen, without X11              the user's  SDL's grabs
//   lent_window       xscreensaver's window, at its size as it     none       xscreensaver's
//                     changes
//
// At a scale above 1 each platform pixel is a square of host pixels, and the
// platform's screen is the host's size divided by the scale.
#pragma once

#include "backends/backend.h"

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

union _XEvent;

namespace platform::sdl {

// Where the platform's screen lies in the host window: its top-left corner
// in the window's pixels, and the whole number of window pixels that show
// one of its pixels.
struct Layout {
    Rect window;   // on the desktop
    Point origin;  // of the platform's screen, in the window
    int scale = 1;
    Size screen;   // the platform's

    SDL_Rect window_rect(const Rect& r) const {
        return {origin.x + r.left * scale, origin.y + r.top * scale, r.width() * scale, r.height() * scale};
    }
    // A place in the window, on the platform's screen.
    Point to_screen(int x, int y) const;
};

class Host {
public:
    explicit Host(const Layout& layout) : layout_(layout) {}
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const Layout& layout() const { return layout_; }
    // None until open.
    SDL_Window* window() const { return window_; }

    // Makes the window (the first time the platform shows something, so that
    // a run that ends before never covers the display or takes a grab);
    // false with SDL's reason.
    virtual bool open(std::string& error) = 0;
    // Takes the window off the display at once.
    void close();

    // Whether the mode holds its lock: the keyboard and the pointer kept from
    // every other program; why not, when it does not.
    virtual bool lock_held() const { return false; }
    virtual std::string why_unlocked() const { return "this display mode does not lock the screen"; }

    // The host's pointer is the platform's: hidden over the saver, an arrow
    // over the password prompt.
    virtual void show_cursor(bool visible);
    virtual void warp_cursor(Point pos);
    // Where the host's pointer is when the run starts, where the mode covers
    // the display.
    virtual std::optional<Point> start_cursor() const { return std::nullopt; }
    // Whether the keys, the buttons and the pointer's moves are the
    // platform's.
    virtual bool takes_input() const { return true; }

    // A raw X event of the window's connection.
    virtual void on_x_event(const _XEvent&) {}
    // The window lost or gained the focus: true when the mode answers it
    // itself, false to let the platform hear of it.
    virtual bool on_focus_change() { return false; }
    // The pointer entered or left the window.
    virtual void on_crossing() {}
    // The window is now w x h host pixels: whether the platform's screen
    // changed its size with it.
    virtual bool on_resized(int w, int h);

    // At every poll: an event for the platform when the mode has seen the
    // run end (the lender's window gone).
    virtual std::optional<InputEvent> on_poll() { return std::nullopt; }
    // How often (ms) the mode looks at its hold on the display, whatever
    // else is due; none for a mode that never does.
    virtual std::optional<DWORD> check_interval() const { return std::nullopt; }
    virtual void check() {}

protected:
    Layout layout_;
    SDL_Window* window_ = nullptr;
};

// The modes.  A layout of the scale over the display as SDL sees it: none,
// with the reason, when the display's size cannot be read.  A desktop
// window larger than all the monitors together is refused, except on SDL's
// in-memory display, which has no size of its own.
std::unique_ptr<Host> desktop_window(Size screen, int scale, bool bounded, std::string& error);
std::unique_ptr<Host> x11_lock(int scale, std::string& error);
std::unique_ptr<Host> plain_fullscreen(int scale, std::string& error);
// The window of the size, lent by another program; X errors on it, which
// come once its owner has destroyed it, end the run, not the process.
std::unique_ptr<Host> lent_window(unsigned long window, Size size, int scale);

// For the modes that cover the display: the platform's screen is the
// primary monitor, and the window covers it (every_monitor: and all the
// others); none, with the reason, when the display's size cannot be read.
std::optional<Layout> covering_layout(int scale, bool every_monitor, std::string& error);
// Where the host's pointer is, on the platform's screen of the layout.
Point pointer_on(const Layout& layout);
// The monitor under the pointer, where a desktop window opens.
int monitor_under_pointer();

}  // namespace platform::sdl
