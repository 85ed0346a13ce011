// What the SDL backend does on the X connection itself, where SDL has no
// call for it: a window of another program's to draw in, and the screen
// lock that trusted X lockers hold.
#pragma once

#include "base/geometry.h"

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

union _XEvent;

namespace platform::sdl::x11 {

// The size of the window, asked on a connection of its own so that a window
// that is not there is an answer, not a fatal X error; none when the
// display cannot be opened or the window is not there.
std::optional<Size> window_size(const char* display, unsigned long window);

// From now on the X errors that are no fault of the run's do not end the
// process: those on a foreign window its owner destroyed (the run ends
// instead), and SDL's wake-up messages to a window already gone.  Before SDL
// opens the display.
void catch_errors();

// Has SDL's connection hear of the foreign window's changes of size and
// exposures (SDL turns them into window events); from then on an X error on
// that window, as when its owner destroys it, ends the run instead of the
// process.  False when SDL's window is no X11 window.
bool follow_foreign_window(SDL_Window* window);

// Whether the foreign window has gone since (an X error named it).
bool foreign_window_gone();

// The lock of a full-screen saver: its window (made override-redirect, out
// of the window manager's hands) keeps the keyboard and the pointer grabbed
// on the X connection itself -- the pointer held inside one rectangle of the
// window -- and stays above every other window.  Other clients can map,
// raise, focus and grab what they like: keys and buttons come here.
class ScreenLock {
public:
    // Takes both grabs, trying again for the patience while another program
    // holds one; none, with the reason, when it could not.
    static std::unique_ptr<ScreenLock> take(SDL_Window* window, const Rect& confine,
                                            std::chrono::milliseconds patience, std::string& why);
    ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

    // Every X event of the connection (SDL hands them on): a window over
    // ours or our window unmapped is mended at once.
    void on_event(const _XEvent& event);
    // Raises the window above any other, takes the focus back and both
    // grabs again; the backend calls it at least once a second.
    void check();

private:
    ScreenLock() = default;
    bool grab();
    void raise();

    struct Connection;
    std::unique_ptr<Connection> x_;
};

// Whether the key of the event is the layout's third-level key (AltGr) or
// its mode switch: the right Alt of most layouts outside the United States.
bool is_third_level_key(const _XEvent& event);

}  // namespace platform::sdl::x11
