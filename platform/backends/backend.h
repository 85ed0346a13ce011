// The border between the platform and the host.  Everything above this
// header is the same code in every run; a backend is one implementation of
// this interface.  Who implements what:
//
//   hook             headless (backends/headless)       x11 (backends/x11)
//   screen_size      ZEMBRAST_SCREEN                     the primary monitor, the lent window, or ZEMBRAST_SCREEN windowed
//   now              virtual clock                       the system's monotonic clock since start
//   poll             next script event that is due       the X events read, translated
//   wait             jump the clock; take snapshots      a poll of the X connection (and the signals)
//   present          nothing (snapshots read the screen) the changed rectangles put from shared memory, or a flush
//   lend_screen      none                                that shared memory, at scale 1
//   keep_screen      none                                the saver's window on the server (its fills and copies)
//   lend_picture     none                                none
//   cursor_position  none: the screen's centre           the pointer at the start
//   warp_cursor      nothing (the platform owns it)      the X server's pointer, moved
//   show_cursor      nothing                             the window's (and the grab's) cursor
//   show_keyboard    nothing                             nothing (a display's keyboard is a real one)
//   play_sound       records nothing, returns TRUE       SDL's audio (backends/audio)
//   end_run          nothing                             nothing
//
// The Wayland backend (backends/wayland) implements them on the
// compositor's own protocols: its clock the system's monotonic one, its
// wait a poll of the compositor's socket, its present a commit of the
// shared-memory buffer it lends the platform for each picture (lend_picture,
// at scale 1; a copy into one, else), or, for a saver's screen it keeps
// (keep_screen: what is not black), of a subsurface of the
// picture's size over a black pixel stretched, its pointer the compositor's
// (which it cannot warp), its sound SDL's audio, its end_run the unlocking
// of the session.
//
// The web backend (backends/web) implements them on a page: its clock the
// page's, its wait a turn given to the browser (Asyncify), its present the
// changed rectangles put on a <canvas>, its cursor the canvas's CSS one, its
// sound Web Audio's, its keyboard a typing element of the page's, focused
// while a field has the focus (which raises a touch screen's keyboard).
//
// The X11, Wayland and web backends are DisplayBackends
// (backends/core/display_backend.h): their poll, wait, sound and end_run are
// written there once, over a few hooks of each display's.
//
// A backend that cannot serve a hook says so by its result, never by
// pretending: play_sound returns false without an audio device.
#pragma once

#include "base/clock.h"
#include "base/geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

class Screen;
class Surface;

// The line a desktop window (ZEMBRAST_SCREEN at the scale) ends the run
// with when it is larger than the display it would be shown on: the
// pixels of a window nobody can see whole are not worth their memory.
inline std::string desktop_too_large(Size window, Size display) {
    auto size = [](Size s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); };
    return "the desktop window would be " + size(window) + ", larger than the display's " + size(display) +
           ": ZEMBRAST_SCREEN takes a size that fits";
}

enum class MouseButton { Left, Right, Middle };

struct InputEvent {
    enum class Type {
        MouseMove,    // pos: the pointer's new screen position
        ButtonDown,   // pos, button
        ButtonUp,     // pos, button
        KeyDown,      // vk; or, with vk 0, a character the user typed (ch).  With a vk,
                      // ch may tell the key's character in the host's layout with Ctrl
                      // and Alt left aside (a mnemonic's letter, not a character typed)
        KeyUp,        // vk
        FocusLost,    // the host took the keyboard and mouse away
        FocusGained,  // and gave them back
        Close,        // the host asks the platform's screen to close
        Terminate,    // the process is told to stop (SIGTERM, SIGINT, SIGQUIT)
        ScreenResized,  // the host's screen has a new size (screen_size() tells it), or
                        // the memory lent of it, or the screen it kept, is taken back
        Wheel,          // wheel: notches the mouse wheel turned, away from the user (up) > 0
    };
    Type type = Type::MouseMove;
    Point pos;
    MouseButton button = MouseButton::Left;
    WORD vk = 0;
    BYTE ch = 0;
    int wheel = 0;
};

// An event of the type alone (its other fields as they start).
inline InputEvent event_of(InputEvent::Type type) {
    InputEvent e;
    e.type = type;
    return e;
}

// Thrown by a backend to end the run at once with an exit status: the
// script used up, a snapshot that cannot be written, the host gone.
struct RunStopped {
    int status;
    std::string message;  // one line for stderr, empty for none
};

// Memory of the host's that holds the platform's screen as the host shows
// it: 32-bit pixels 0x00RRGGBB, rows `stride` pixels apart.
struct ScreenMemory {
    std::uint32_t* pixels;
    int stride;
    bool black = false;  // nothing but black in it, never written
};

// A bitmap as GDI holds it, for a host that keeps copies of bitmaps:
// 32-bit pixels 0x00RRGGBB, top row first, rows `width` apart; `stamp` is
// new whenever its pixels change.
struct BitmapPixels {
    const void* id;
    std::uint64_t stamp;
    int width;
    int height;
    const std::uint32_t* pixels;
};

// A screen the host keeps itself and draws in when asked (X11: the saver's
// window on the server), so that no pixel of it passes through the
// platform: fills, and copies of bitmaps the host is handed once.  GDI takes
// the screen back into memory of its own (take_back) the first time it must
// read it or set single pixels (text mixed into what is there, an icon, a
// copy from the screen); the host keeps it no longer then.  Rectangles are
// the platform's screen's, clipped to it.
class KeptScreen {
public:
    virtual void fill(const Rect& r, std::uint32_t colour) = 0;
    // The part `from` of the bitmap, with its top-left corner to `to`.
    virtual void copy(const BitmapPixels& bitmap, const Rect& from, Point to) = 0;
    // The bitmap is gone: its copy may go too.
    virtual void forget(const void* bitmap) = 0;
    // The screen's pixels, into `into` (of the screen's size).
    virtual void take_back(Surface& into) = 0;

protected:
    ~KeptScreen() = default;
};

// What the window with the focus takes from the keyboard: nothing typed,
// text, or a password (which a host's keyboard neither suggests nor learns).
enum class Typing { None, Text, Password };

// How the host shows the platform's screen.
enum class DisplayMode {
    Windowed,    // the desktop in an ordinary host window
    Fullscreen,  // a screen saver run: the whole display, input grabbed
    Hosted,      // a screen saver run in a window another program lends: its size, no input
};

class Backend {
public:
    virtual ~Backend() = default;

    // The platform's screen; it changes only before a ScreenResized event.
    virtual Size screen_size() const = 0;
    // Milliseconds since the run started.
    virtual Millis now() = 0;
    // The next input event that has happened, without waiting.
    virtual std::optional<InputEvent> poll() = 0;
    // Sleeps until input may be there or until the deadline (a value of
    // now()) has come; no deadline means until input.
    virtual void wait(std::optional<Millis> deadline) = 0;
    // Hands the host the parts of the screen that changed (none, at times:
    // the call also tells the backend where the screen is).  The screen is
    // GDI's for the whole run (gdi/screen.h): a backend may keep it and
    // read it as it is now.
    virtual void present(const Screen& screen, const Region& dirty) = 0;
    // Lends GDI the host's own memory of the screen, to draw in as its
    // screen from now on (presenting it then copies nothing): asked after
    // each present, which has made it whole; none where the host has none of
    // the screen's size and format, or has lent it already.  The host takes
    // it back with a ScreenResized event, before the memory goes: from then
    // on GDI draws in memory of its own again, until lent anew.
    virtual std::optional<ScreenMemory> lend_screen() { return std::nullopt; }
    // Lends GDI the memory of its next picture, where the host shows one
    // picture while the next is drawn (a compositor's buffers): asked before
    // GDI first draws in or reads the screen after a present, memory that
    // holds the screen as presented (`screen`, its pixels still in the
    // memory lent before, or GDI's own).  It is GDI's until the next
    // present, the host's again from then on.  None where the host has none
    // to lend now: GDI draws in memory of its own then, into which it has
    // copied the screen if that was a picture lent.
    virtual std::optional<ScreenMemory> lend_picture(const Screen&) { return std::nullopt; }
    // Keeps the screen for GDI, black now, where the host can and it is
    // worth it (asked before a present while the screen is still all
    // black); valid until taken back by GDI or by a ScreenResized event.
    virtual KeptScreen* keep_screen() { return nullptr; }
    // Whether the host tells the characters typed itself (with vk 0 key
    // events), so that the platform's keyboard layout makes only those of
    // the keys the host leaves out (Enter, Tab, Ctrl and Alt combinations).
    virtual bool types_characters() const { return false; }
    // Where the host's pointer is when the run starts, if the host knows.
    virtual std::optional<Point> cursor_position() { return std::nullopt; }
    virtual void warp_cursor(Point pos) = 0;
    virtual void show_cursor(bool visible) = 0;
    // What the field with the focus takes: a host whose keyboard is on its
    // screen shows it while a field has the focus.
    virtual void show_keyboard(Typing) {}
    // Starts a WAVE image playing, cutting off the one that plays; the
    // bytes stay the caller's and valid until stop_sound.
    virtual bool play_sound(std::span<const BYTE> wave) = 0;
    virtual void stop_sound() = 0;
    // A guess was put to a saver's prompt: a host that keeps the lock
    // across runs of the saver keeps the count of guesses too.
    virtual void guessed() {}
    // The module has ended the run itself (not the host, nor a fault): a
    // lock the host keeps for the run may be given back.  A line to tell
    // the user, or empty.
    virtual std::string end_run() { return ""; }
};

}  // namespace platform
