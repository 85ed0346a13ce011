// The connection to the X server, on XCB: the screen and its pixels, the
// atoms and extensions the display modes use, the monitors (RandR), and the
// one place that sleeps on the server's socket.  XCB hands errors over as
// events, so an error is never the end of the process: one that names a
// watched window (another program's, or the saver's own, which another
// program may destroy) marks it gone; the others are no concern of a run's.
// A connection the server ends, ends the run (RunStopped, status 2).
#pragma once

#include "base/geometry.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// What XCB hands over (events, replies) is the caller's to free.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;
using Event = Owned<xcb_generic_event_t>;

template <typename Reply>
Owned<Reply> own(Reply* r) {
    return Owned<Reply>(r);
}

// The monitors as RandR has them, in the root's coordinates.
struct Monitors {
    Rect all;      // around every one
    Rect primary;  // the primary, or the first
    std::vector<Rect> each;
    int count = 0;
};

// How the server keeps a pixel: its depth and bits, where red, green and
// blue lie, and the order of its bytes.
struct PixelFormat {
    std::uint8_t depth = 24, bits = 32;
    std::uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
    bool msb_first = false;

    // The platform's own: its screen can be the server's memory as it is.
    bool platforms() const {
        return depth == 24 && bits == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF && !msb_first;
    }
};

// A question of the monitors sent, its answer still to be read.
struct MonitorsAsked {
    std::optional<unsigned int> sequence;
};

class Connection {
public:
    // None, with the reason, when the display cannot be opened or its pixels
    // are of no kind the platform draws (true colour, 16 or 32 bits).
    static std::unique_ptr<Connection> open(const std::string& display, std::string& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* c() const { return c_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screen_count() const { return screen_count_; }
    const PixelFormat& format() const { return format_; }
    // Whether the server is Xwayland (whose grabs keep nothing from the
    // Wayland clients beside it).
    bool is_xwayland() const;

    // The atoms of the modes' properties, interned once.
    xcb_atom_t wm_protocols = 0, wm_delete_window = 0, net_wm_name = 0, utf8_string = 0, net_wm_opacity = 0,
               net_wm_bypass_compositor = 0;

    // RandR's first event number, where the server has RandR 1.5.
    std::optional<std::uint8_t> randr_events() const { return randr_events_; }
    // SHAPE's first event number, where the server has SHAPE.
    std::optional<std::uint8_t> shape_events() const { return shape_events_; }
    Monitors monitors() const { return monitors(ask_monitors()); }
    // The question sent now, read with others in one round trip.
    MonitorsAsked ask_monitors() const;
    Monitors monitors(MonitorsAsked asked) const;
    // MIT-SHM with descriptor passing: the screen shared with the server.
    bool has_shm() const { return shm_; }
    // How many rows of `row_bytes` (padded to 32 bits) one PutImage request
    // carries: as many as the server takes, at least one.
    int rows_a_request(std::size_t row_bytes) const;

    // The next event that has come, without waiting; null when none.
    // Reading the socket is the wait's business (read: false) unless told.
    Event next(bool read);
    // Whether an event has already been read from the socket and waits to be
    // taken (it stays first in line): the last of those that came together
    // is the moment to send what they call for, in one go.
    bool has_queued();
    // Sleeps until the server says something, the time is out or the other
    // descriptor (or the input's) is readable; says which came.  What is queued is the
    // caller's to send first, and to look at what came meanwhile: sending
    // may read the server's events into XCB's queue, where a sleep on the
    // socket would not see them.
    struct Woken {
        bool server = false;  // the socket has something to read
        bool other = false;
        bool input = false;   // the input descriptor, where there is one
    };
    Woken wait(int timeout_ms, int other_fd, int input_fd = -1);
    void flush();
    // A request whose reply is awaited failed because the connection did.
    [[noreturn]] void lost() const;

    void watch(xcb_window_t window);
    void forget(xcb_window_t window);
    bool gone(xcb_window_t window) const;

    // The pointer's picture: none (over the saver), the arrow (elsewhere).
    xcb_cursor_t hidden_cursor() const { return hidden_cursor_; }
    xcb_cursor_t arrow_cursor() const { return arrow_cursor_; }

private:
    Connection() = default;
    void intern_atoms();
    void make_cursors();
    void take_error(const xcb_generic_error_t& e);

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screen_count_ = 1;
    PixelFormat format_;
    std::optional<std::uint8_t> randr_events_, shape_events_;
    bool shm_ = false;
    xcb_cursor_t hidden_cursor_ = 0, arrow_cursor_ = 0;
    struct Watched {
        xcb_window_t window;
        bool gone;
    };
    std::vector<Watched> watched_;
    Event held_;  // looked at by has_queued, still to be taken
};

}  // namespace platform::x11
