// What the holder of a lock (X11's, or sway's overlay lock) and the process
// that draws the saver say to each other, over a socket pair the holder
// makes when it starts the drawer: one record a message, of one fixed size,
// on a SOCK_SEQPACKET socket, so that no message is ever read in part.
// Anything else (a record of another size, a kind not known, a descriptor
// with a message that carries none) is a fault of the other side.
//
//   holder -> drawer   Held       the lock is held: its window and layout (X11), its surface (Wayland)
//                      Refused    the lock cannot be held: why
//                      Layout     the window or the layout changed (the monitors, a window made again)
//                      Input      an event of the user's, already translated (keys through xkb)
//                      Released   Wayland: the compositor let the buffer `value` go; it may be drawn in
//   drawer -> holder   Open       the saver is about to show: the lock is asked for
//                      Shown      its first picture is on the screen
//                      Cursor     the pointer hidden (value 0) or shown (1)
//                      Warp       the pointer moved to `input.pos`
//                      Guessed    a guess was put to the prompt
//                      Ending     the run ends through the module's own door (its password was right)
//                      Place      Wayland: the size to draw at, before the lock is asked for (a Layout answers)
//                      Buffer     Wayland: the buffer `value` of `surface.pixels`, its memory file passed with it
//                      Frame      Wayland: the buffer `value` drawn, `damage` of it changed (none: all of it)
#pragma once

#include "backends/backend.h"
#include "backends/x11/mode.h"
#include "base/fd.h"
#include "base/passing.h"
#include "base/wiping.h"

#include <poll.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace platform::holder {

enum class Kind : std::uint8_t {
    Held = 1, Refused, Layout, Input, Open, Shown, Cursor, Warp, Guessed, Ending,
    Released, Place, Buffer, Frame,
};
inline constexpr Kind kLastKind = Kind::Frame;

// What a drawing draws for the overlay lock on Wayland: the platform's
// screen, each of its pixels a square of `scale`, in a buffer of `pixels`.
struct SurfaceLayout {
    Size screen;
    int scale = 1;
    Size pixels;
    bool operator==(const SurfaceLayout&) const = default;
};

inline constexpr int kDamageRects = 16;  // a frame's changed rectangles; more: their bounds

struct Message {
    Kind kind = Kind::Input;
    std::uint32_t window = 0;  // Held, Layout (X11)
    x11::Layout layout;        // Held, Layout (X11)
    SurfaceLayout surface;     // Held, Layout (Wayland), Buffer
    InputEvent input;          // Input, Warp
    std::int32_t value = 0;    // Cursor; the buffer of Released, Buffer, Frame
    std::int32_t damaged = 0;  // Frame: how many of `damage`
    Rect damage[kDamageRects] = {};
    char why[240] = {};        // Refused, NUL-terminated
};
static_assert(std::is_trivially_copyable_v<Message>);

// Whether two messages tell the same place to draw in.
inline bool same_place(const Message& a, const Message& b) {
    return a.window == b.window && a.layout == b.layout && a.surface == b.surface;
}

// Sends the message without waiting: false when the other side is gone or
// has not read what it was sent before (a drawer stopped, not reading:
// what it would have been told is dropped, never queued for later).
// `passed`: a descriptor that goes with it (a Buffer's memory), or -1.
inline bool send(int fd, const Message& m, int passed = -1) { return send_passing(fd, &m, sizeof m, passed); }

// What the socket holds, without waiting: a message and the descriptor
// passed with it (only a Buffer carries one: with any other message, or
// more than one, it is a fault, and closed).
struct Received {
    enum class Status { Message, None, Gone, Fault } status;
    Message message;
    Fd passed;
};
inline Received receive(int fd) {
    Received r{Received::Status::None, {}, Fd()};
    Passing got = receive_passing(fd, &r.message, sizeof r.message, false);
    if (got.status == Passing::Status::None) return r;
    if (got.status == Passing::Status::Gone) r.status = Received::Status::Gone;
    else if (got.status == Passing::Status::Fault || static_cast<std::uint8_t>(r.message.kind) < 1 ||
             static_cast<std::uint8_t>(r.message.kind) > static_cast<std::uint8_t>(kLastKind) ||
             got.passed.valid() != (r.message.kind == Kind::Buffer))
        r.status = Received::Status::Fault;
    else r.status = Received::Status::Message;
    if (r.status == Received::Status::Message) r.passed = std::move(got.passed);
    return r;
}

// A message's memory wiped (a key among it).
inline void wipe(Message& m) { wipe_bytes(&m, sizeof m); }

// Asks the holder for the lock (Open) and waits at most patience_ms for
// its answer, which nothing else comes before: true with the answer, Held or
// Refused (its why ended); false, with the reason, when none comes.
inline bool ask_for_lock(int fd, int patience_ms, Message& answer, std::string& error) {
    Message open;
    open.kind = Kind::Open;
    if (!send(fd, open)) {
        error = "the lock's holder is gone";
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        if (::poll(&p, 1, patience_ms) <= 0) {
            error = "the lock's holder did not answer";
            return false;
        }
        Received r = receive(fd);
        if (r.status == Received::Status::None) continue;
        if (r.status != Received::Status::Message) {
            error = "the lock's holder is gone";
            return false;
        }
        if (r.message.kind == Kind::Refused || r.message.kind == Kind::Held) {
            answer = r.message;
            answer.why[sizeof answer.why - 1] = '\0';
            return true;
        }
    }
}

}  // namespace platform::holder
