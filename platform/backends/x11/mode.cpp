#include "backends/x11/mode.h"

#include <algorithm>
#include <cmath>

namespace platform::x11 {

namespace {

// Division that rounds toward minus infinity, for places left of the screen.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Rounding down keeps places left of or above the screen negative: at scale 2, one pixel left of
// the origin gives -1, where plain division gives 0.
Point Layout::to_screen(int x, int y) const {
    return {floor_div(x - origin.x, scale), floor_div(y - origin.y, scale)};
}

// The choice is kept even with no window, for a window made later.
void Mode::show_cursor(bool visible) {
    cursor_visible_ = visible;
    if (!window_) return;
    std::uint32_t cursor = visible ? connection_.arrow_cursor() : connection_.hidden_cursor();
    xcb_change_window_attributes(connection_.c(), window_, XCB_CW_CURSOR, &cursor);
}

void Mode::warp_cursor(Point pos) {
    if (!window_) return;
    int s = layout_.scale;
    // Half a square more aims at its middle: at scale 4, position 3 goes to 14 past the origin.
    xcb_warp_pointer(connection_.c(), XCB_NONE, window_, 0, 0, 0, 0,
                     static_cast<std::int16_t>(layout_.origin.x + pos.x * s + s / 2),
                     static_cast<std::int16_t>(layout_.origin.y + pos.y * s + s / 2));
}

bool Mode::on_resized(int, int) { return false; }

std::optional<Point> Mode::pointer_on_screen() const {
    xcb_connection_t* c = connection_.c();
    auto p = own(xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), nullptr));
    if (!p) return std::nullopt;
    return layout_.to_screen(p->root_x - layout_.window.left, p->root_y - layout_.window.top);
}

Layout covering(const Monitors& m, int scale) {
    Layout l;
    l.scale = scale;
    l.window = m.all;
    l.origin = {m.primary.left - m.all.left, m.primary.top - m.all.top};
    l.screen = {std::max(1, m.primary.width() / scale), std::max(1, m.primary.height() / scale)};
    return l;
}

int auto_scale(std::optional<int> desktop_scale, const xcb_screen_t& screen) {
    if (desktop_scale) return *desktop_scale;
    if (screen.width_in_millimeters == 0) return 1;
    double dpi = screen.width_in_pixels * 25.4 / screen.width_in_millimeters;
    return std::clamp(static_cast<int>(std::floor(dpi / 96.0)), 1, 3);
}

}  // namespace platform::x11
