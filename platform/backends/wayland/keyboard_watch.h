// Where the seats' keyboards are, for a lock on Wayland that another
// program's surface may be over: a layer-shell overlay made before the
// lock's, which the compositor stacks above it and gives the keyboard.  The
// saver's own overlay lock (wayland.cpp) and its holder's
// (holder/wayland_lock.cpp) watch it alike.
#pragma once

#include "backends/wayland/panel.h"
#include "backends/wayland/seat.h"
#include "base/clock.h"

#include <algorithm>
#include <optional>

namespace platform::wayland {

// The cover's panel that is the surface; null for another client's.
const Panel* panel_of(const Cover& cover, wl_surface* surface);

// Whether the seat's keyboard is on one of the cover's surfaces.
bool keyboard_on(const Cover& cover, const Seat& seat);

// Whether every seat's keyboard, where it has one, is on one of the cover's
// surfaces: `seats` each hold theirs as `seat`.
template <class Seats>
bool keyboards_on(const Cover& cover, const Seats& seats) {
    return std::all_of(seats.begin(), seats.end(),
                       [&](const auto& s) { return !s.seat->has_keyboard() || keyboard_on(cover, *s.seat); });
}

// A lock whose surfaces another program's are over is no lock: once every
// surface is up, each seat's keyboard must come to one of them, asked for
// again once (Cover::seats_changed), within a second; else the run ends
// saying so, and no lock is claimed.
class KeyboardWatch {
public:
    static constexpr Millis kWithin = 1000;

    // A look at `now`; ours: keyboards_on the cover.  Throws RunStopped once
    // a keyboard has been away for kWithin.
    void look(Cover& cover, bool ours, Millis now);

private:
    std::optional<Millis> away_since_;
};

}  // namespace platform::wayland
