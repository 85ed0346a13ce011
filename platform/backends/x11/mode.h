// How the X11 backend covers the display: one object a display mode, chosen
// once at start-up.  A mode makes its window, shows or hides the pointer
// over it, deals with the events that concern it (the lock mends what other
// programs do to its window) and says whether it holds its lock; the
// backend around it reads and translates the events, presents the screen
// and plays the sound the same way in every mode.
//
//   mode            its window                                      input       its lock
//   desktop_window  an ordinary window on the pointer's monitor      the user's  none
//   lock            over every monitor, out of the window manager's  the user's  keyboard and pointer grabbed
//                   hands, following the monitors                                on the root (x11/lock.cpp)
//   lent_window     xscreensaver's, at its size as it changes        none        xscreensaver's
//   held_window     the holder's lock window, as it lays it out      the holder's the holder's (platform/holder)
//
// At a scale above 1 each platform pixel is a square of the display's, and
// the platform's screen is the window's size (the primary monitor's, for
// the lock) divided by the scale.
#pragma once

#include "backends/backend.h"
#include "backends/x11/connection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// Where the platform's screen lies in the mode's window.
struct Layout {
    Rect window;   // in the root's coordinates
    Point origin;  // of the platform's screen, in the window
    int scale = 1;
    Size screen;   // the platform's

    // A place in the window, on the platform's screen.
    Point to_screen(int x, int y) const;
    bool operator==(const Layout&) const = default;
};

class Mode {
public:
    Mode(Connection& connection, const Layout& layout) : connection_(connection), layout_(layout) {}
    virtual ~Mode() = default;
    Mode(const Mode&) = delete;
    Mode& operator=(const Mode&) = delete;

    const Layout& layout() const { return layout_; }
    // The window the platform's screen is shown in; none until open.
    xcb_window_t window() const { return window_; }

    // Makes the window (the first time the platform shows something, so
    // that a run that ends before never covers the display or takes a
    // grab); false with the reason.
    virtual bool open(std::string& error) = 0;

    // Whether the mode holds its lock: the keyboard and the pointer kept from
    // every other program; why not, when it does not.
    virtual bool lock_held() const { return false; }
    virtual std::string why_unlocked() const { return "this display mode does not lock the screen"; }

    // The pointer: hidden over the saver, an arrow over the prompt.
    virtual void show_cursor(bool visible);
    virtual void warp_cursor(Point pos);
    // Where the pointer is when the run starts, where the mode covers the
    // display.
    virtual std::optional<Point> start_cursor() const { return std::nullopt; }
    // Whether the keys, the buttons and the pointer's moves are the
    // platform's; whether the focus coming and going is (the lock keeps it
    // itself).
    virtual bool takes_input() const { return true; }
    // Whether the screen is best kept on the server: a saver's is, drawn in
    // fills and copies of its picture; the settings' window draws text all
    // the time, which the platform draws itself.
    virtual bool keeps_screen() const { return true; }
    virtual bool tells_focus() const { return true; }

    // Whether an event of the type sent by another client (SendEvent) is
    // heeded.  A window manager's ConfigureNotify, which says where it put a
    // window it manages, and a ClientMessage (its WM_DELETE_WINDOW) come no
    // other way; input and the other notices come from the server, and one
    // sent is forged.
    virtual bool believes_sent(std::uint8_t type) const {
        return type == XCB_CONFIGURE_NOTIFY || type == XCB_CLIENT_MESSAGE;
    }
    // Every event of the connection, before the backend translates it.
    virtual void on_event(const xcb_generic_event_t&) {}
    // The window is now w x h: whether the platform's screen changed its
    // size with it.
    virtual bool on_resized(int w, int h);
    // At every poll: an event for the platform when the mode has one (its
    // screen changed, the lender's window gone).
    virtual std::optional<InputEvent> update() { return std::nullopt; }
    // How often (ms) the mode looks at its hold on the display, whatever
    // else is due; none for a mode that never does.
    virtual std::optional<DWORD> check_interval() const { return std::nullopt; }
    virtual void check() {}

    // A mode whose input another process passes on (the holder of a lock):
    // the descriptor to sleep on, -1 for none, and what came there.
    virtual int input_fd() const { return -1; }
    virtual void read_input(std::vector<InputEvent>&) {}
    // What that process hears of the run: a guess put to the prompt; the
    // run ending through the module's own door.
    virtual void guessed() {}
    virtual void give_back() {}

protected:
    // Where the pointer is, on the platform's screen as laid out.
    std::optional<Point> pointer_on_screen() const;

    Connection& connection_;
    Layout layout_;
    xcb_window_t window_ = 0;
    bool cursor_visible_ = true;
};

// The modes.  The lock is none, with the reason, when the display's monitors
// cannot be read.
std::unique_ptr<Mode> desktop_window(Connection& connection, Size screen, int scale, std::string& error);
std::unique_ptr<Mode> lock(Connection& connection, int scale, std::string& error);
// The window of the size, lent by another program.
std::unique_ptr<Mode> lent_window(Connection& connection, xcb_window_t window, Size size, int scale);
// The lock's window of the holder at the other end of the socket, which
// holds the lock and passes the input on; none, with the reason, when the
// monitors cannot be read.
std::unique_ptr<Mode> held_window(Connection& connection, int socket, int scale, std::string& error);

// The lock's layout over the monitors: its window over them all, the
// platform's screen the primary one.
Layout covering(const Monitors& monitors, int scale);
// ZEMBRAST_SCALE=auto: the desktop's own scale where it says one, else the
// display's dots per inch over the platform's 96.
int auto_scale(std::optional<int> desktop_scale, const xcb_screen_t& screen);

}  // namespace platform::x11
