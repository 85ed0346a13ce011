#include "backends/wayland/keyboard_watch.h"

namespace platform::wayland {

const Panel* panel_of(const Cover& cover, wl_surface* surface) {
    for (const Panel* p : cover.panels())
        if (p->surface() == surface) return p;
    return nullptr;
}

bool keyboard_on(const Cover& cover, const Seat& seat) {
    return seat.keyboard_focus() && panel_of(cover, seat.keyboard_focus());
}

void KeyboardWatch::look(Cover& cover, bool ours, Millis now) {
    if (ours || !cover.all_shown()) {
        away_since_.reset();
        return;
    }
    if (!away_since_) {
        away_since_ = now;
        cover.seats_changed();
        return;
    }
    if (now - *away_since_ >= kWithin)
        throw RunStopped{2, "zembrast: another program's surface is over the lock and holds the keyboard (an "
                            "overlay it made before the saver's); the screen is not locked"};
}

}  // namespace platform::wayland
