// The connection to the Wayland compositor: the globals it offers that the
// platform binds, its outputs as they come and go, and the one place that
// sleeps on the compositor's socket.  A connection the compositor has closed
// or broken ends the run (RunStopped) with what it said.
#pragma once

#include "backends/backend.h"

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_input_inhibit_manager_v1;
struct ext_session_lock_manager_v1;
struct wp_viewporter;

namespace platform::wayland {

// One monitor of the compositor's, as it last described itself.
struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;  // of its global
    Point position;          // in the compositor's space, logical pixels
    Size mode;               // the current mode, in the output's own pixels
    int transform = 0;       // WL_OUTPUT_TRANSFORM_*: turned a quarter, its mode is seen the other way round
    int scale = 1;           // output pixels a logical pixel
    bool described = false;  // its first "done" has come
    std::string label;       // the compositor's name for it, where it says one
    bool gone = false;       // unplugged: kept for the surfaces that were on it

    // The mode as clients draw for it: turned by the transform (a quarter
    // turn, 90 or 270 degrees, flipped or not, swaps its sides).
    Size turned() const { return transform & 1 ? Size{mode.cy, mode.cx} : mode; }
    // And in logical pixels.
    Size logical() const { return {turned().cx / scale, turned().cy / scale}; }
};

class Connection {
public:
    // None, with the reason, when there is no compositor of the name or it
    // lacks what every run needs (a compositor, shared memory).
    static std::unique_ptr<Connection> open(const std::string& name, std::string& error);
    // Whether the compositor's only lock for a program is the overlay lock
    // (the layer shell and the input inhibitor, no ext-session-lock-v1),
    // asked on a connection of its own that binds nothing; false where none
    // is made.
    static bool offers_overlay_lock_alone(const std::string& name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* display() const { return display_; }

    // The globals bound; null where the compositor offers none.
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    zwlr_input_inhibit_manager_v1* input_inhibit = nullptr;
    ext_session_lock_manager_v1* session_lock = nullptr;
    // Scales a surface's buffer to a size of its own: a black output is a
    // few pixels stretched over it.
    wp_viewporter* viewporter = nullptr;
    // A surface over another: a saver's picture, over a black pixel
    // stretched, in a surface of its own size.
    wl_subcompositor* subcompositor = nullptr;

    // Every seat has a keyboard and a pointer of its own (sway's second seat,
    // say): those announced since the last call, bound now so that their
    // listeners hear all they say, and the names of those gone since.
    struct NewSeat {
        std::uint32_t name;  // of its global
        wl_seat* seat;
    };
    std::vector<NewSeat> bind_new_seats();
    std::vector<std::uint32_t> take_gone_seats() { return std::exchange(gone_seats_, {}); }

    // Every output there is and has described itself, the first one the
    // compositor announced first.
    std::vector<const Output*> outputs() const;
    const Output* first_output() const;
    const Output* output_of(const wl_output* output) const;
    // Counts the outputs' comings, goings and changes: the cover compares it
    // with the count it last followed.
    unsigned changes() const { return changes_; }

    // Sends what is queued; sleeps until the compositor speaks, `extra` (a
    // file descriptor, or -1) becomes readable, or `timeout_ms` has passed
    // (-1: no time limit); then handles what came.  Whether `extra` is
    // readable.
    bool wait(int timeout_ms, int extra);
    // Handles what has come, without sleeping.
    void dispatch();
    // Waits for the compositor to have handled every request sent so far.
    void roundtrip();
    // A round trip that throws nothing, for a destructor: whether it went.
    bool roundtrip_quietly();
    // The run ends with why the connection broke.
    [[noreturn]] void lost() const;

private:
    Connection() = default;
    static void global(void* self, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void global_remove(void* self, wl_registry* registry, std::uint32_t name);
    void check() const;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    struct SeatGlobal {
        std::uint32_t name, version;
        bool bound;
    };
    std::vector<SeatGlobal> seats_;
    std::vector<std::uint32_t> gone_seats_;  // bound, since the last take_gone_seats
    std::vector<std::unique_ptr<Output>> outputs_;
    unsigned changes_ = 0;

    friend struct OutputEvents;
};

}  // namespace platform::wayland
