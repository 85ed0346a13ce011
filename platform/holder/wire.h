// What the holder of an X11 lock and the process that draws the saver say
// to each other, over a socket pair the holder makes when it starts the
// drawer: one record a message, of one fixed size, on a SOCK_SEQPACKET
// socket, so that no message is ever read in part.  Anything else (a
// record of another size, a kind not known) is a fault of the other side.
//
//   holder -> drawer   Held       the lock is held: its window and layout
//                      Refused    the lock cannot be held: why
//                      Layout     the window or the layout changed (the monitors, a window made again)
//                      Input      an event of the user's, already translated (keys through xkb)
//   drawer -> holder   Open       the saver is about to show: the lock is asked for
//                      Shown      its first picture is on the screen
//                      Cursor     the pointer hidden (value 0) or shown (1)
//                      Warp       the pointer moved to `input.pos`
//                      Guessed    a guess was put to the prompt
//                      Ending     the run ends through the module's own door (its password was right)
#pragma once

#include "backends/backend.h"
#include "backends/x11/mode.h"
#include "base/wiping.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

namespace platform::holder {

enum class Kind : std::uint8_t { Held = 1, Refused, Layout, Input, Open, Shown, Cursor, Warp, Guessed, Ending };

struct Message {
    Kind kind = Kind::Input;
    std::uint32_t window = 0;  // Held, Layout
    x11::Layout layout;        // Held, Layout
    InputEvent input;          // Input, Warp
    std::int32_t value = 0;    // Cursor
    char why[240] = {};        // Refused, NUL-terminated
};
static_assert(std::is_trivially_copyable_v<Message>);

// Sends the message without waiting: false when the other side is gone or
// has not read what it was sent before (a drawer stopped, not reading:
// what it would have been told is dropped, never queued for later).
inline bool send(int fd, const Message& m) {
    ssize_t n;
    while ((n = ::send(fd, &m, sizeof m, MSG_DONTWAIT | MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof m);
}

// What the socket holds, without waiting.
struct Received {
    enum class Status { Message, None, Gone, Fault } status;
    Message message;
};
inline Received receive(int fd) {
    Received r{Received::Status::None, {}};
    ssize_t n;
    while ((n = ::recv(fd, &r.message, sizeof r.message, MSG_DONTWAIT | MSG_TRUNC)) < 0 && errno == EINTR) {
    }
    if (n < 0) r.status = errno == EAGAIN || errno == EWOULDBLOCK ? Received::Status::None : Received::Status::Gone;
    else if (n == 0) r.status = Received::Status::Gone;
    else if (n != static_cast<ssize_t>(sizeof r.message) || static_cast<std::uint8_t>(r.message.kind) < 1 ||
             static_cast<std::uint8_t>(r.message.kind) > static_cast<std::uint8_t>(Kind::Ending))
        r.status = Received::Status::Fault;
    else r.status = Received::Status::Message;
    return r;
}

// A message's memory wiped (a key among it).
inline void wipe(Message& m) { wipe_bytes(&m, sizeof m); }

}  // namespace platform::holder
