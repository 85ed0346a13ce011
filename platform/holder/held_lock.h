// What the holder holds, whatever the display: the lock itself, the place
// the drawing draws in, and the user's input, which it reads and passes on.
//
//   lock      file                  holds                                        the drawing draws
//   X11       holder/x11_lock.cpp   the lock window, the grabs, their defence     in that window, on a connection of its own
//   Wayland   holder/wayland_lock   the overlays on every output, the input       in memory files it passes over, which the
//   (sway)                          inhibitor, the seats                          holder shows as the overlays' buffers
#pragma once

#include "backends/backend.h"
#include "base/fd.h"
#include "holder/blind_prompt.h"
#include "holder/wire.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {
class Connection;
}
namespace platform::wayland {
class Connection;
}

namespace platform::holder {

class HeldLock {
public:
    virtual ~HeldLock() = default;

    // The display's descriptor, which the holder sleeps on.
    virtual int fd() const = 0;
    // Takes the lock; false with why (the line the drawing says).
    virtual bool open(std::string& why) = 0;
    // What the display has told, read without waiting and followed (the
    // monitors, the outputs); every event of the user's to `input`.  A
    // display lost ends the run (RunStopped).
    // read: the display's socket is to be read (it woke the holder); now:
    // the holder's clock.
    virtual void take_events(bool read, Millis now, const std::function<void(const InputEvent&)>& input) = 0;
    // Sends what waits for the display.
    virtual void flush() = 0;
    // The lock's own check, and when it is due next (none: no check).
    virtual void check() {}
    virtual std::optional<Millis> check_interval() const { return std::nullopt; }
    // In how many ms the display wants its events taken again (a key's
    // repeat), where it does.
    virtual std::optional<Millis> wakes_in() const { return std::nullopt; }

    // What the drawing draws in, as a Held or Layout tells it.
    virtual void describe(Message& m) const = 0;
    // The drawing's picture gone (it crashed): black over all of it.
    virtual void clear() = 0;
    // The pointer over the lock: told before the lock is held too (where
    // the lock keeps it for then).
    virtual void show_cursor(bool visible) = 0;
    virtual void warp_cursor(Point) {}
    // The holder's own prompt, drawn anew.
    virtual void draw(BlindPrompt& prompt, Millis now) = 0;

    // A word of the drawing's that only this lock knows (a buffer, a
    // frame): false for one it does not take -- a fault of the drawing's.
    virtual bool take(const Message&, Fd) { return false; }
    // What the lock has to tell the drawing since last asked (buffers the
    // compositor let go).
    virtual std::vector<Message> news() { return {}; }
    // The drawing is gone: what was its is let go.
    virtual void forget_drawing() {}
    // Whether what the lock shows is up, as far as the display tells.
    virtual bool shown() const { return true; }
};

// The locks, on a connection made already; scale: the platform's (0 for
// the display's own); locale names the compose table.
std::unique_ptr<HeldLock> x11_lock(std::unique_ptr<x11::Connection> connection, int scale, const std::string& locale);
std::unique_ptr<HeldLock> wayland_lock(std::unique_ptr<wayland::Connection> connection, int scale,
                                       const std::string& locale);

}  // namespace platform::holder
