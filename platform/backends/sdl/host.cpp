/*
 * Holds what the SDL hosts share: the window's lifetime, the cursor, and the conversion between
 * window places and the platform's screen. A Layout ties these together: window is the area on the
 * desktop, origin is where the screen starts inside it, and scale is the window units per screen
 * pixel.
 */
#include "backends/sdl/host.h"

namespace platform::sdl {

namespace {

// Division that rounds toward minus infinity, for places left of the screen.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A failed query gives an empty rectangle, which covering_layout() tests for on the primary
// monitor.
Rect monitor_bounds(int index) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(index, &b) != 0) return {};
    return {b.x, b.y, b.x + b.w, b.y + b.h};
}

}  // namespace

// At scale 2, one unit left of the origin gives -1; plain division would give 0, a place on the
// screen.
Point Layout::to_screen(int x, int y) const {
    return {floor_div(x - origin.x, scale), floor_div(y - origin.y, scale)};
}

Host::~Host() { close(); }

void Host::close() {
    if (window_) SDL_DestroyWindow(window_);
    // Cleared so that a second close, such as the destructor's, does nothing.
    window_ = nullptr;
}

void Host::show_cursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void Host::warp_cursor(Point pos) {
    if (!window_) return;
    int s = layout_.scale;
    // Half the scale aims at the middle of the enlarged pixel: at scale 3 with origin 0, pixel 10
    // becomes 31, which to_screen() turns back into 10.
    SDL_WarpMouseInWindow(window_, layout_.origin.x + pos.x * s + s / 2, layout_.origin.y + pos.y * s + s / 2);
}

bool Host::on_resized(int, int) { return false; }

int monitor_under_pointer() {
    int x, y;
    SDL_GetGlobalMouseState(&x, &y);
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
        if (Rect b = monitor_bounds(i); x >= b.left && x < b.right && y >= b.top && y < b.bottom) return i;
    // A pointer on none of the monitors counts as on the first.
    return 0;
}

std::optional<Layout> covering_layout(int scale, bool every_monitor, std::string& error) {
    Rect primary = monitor_bounds(0);
    if (primary.empty()) {
        error = std::string("cannot read the display's size: ") + SDL_GetError();
        return std::nullopt;
    }
    Rect all = primary;
    if (every_monitor)
        for (int i = 1; i < SDL_GetNumVideoDisplays(); ++i) all = all.unite(monitor_bounds(i));
    Layout layout;
    layout.scale = scale;
    layout.window = all;
    // With a 1920 wide monitor left of the primary, all.left is -1920 and the screen starts 1920
    // into the window.
    layout.origin = {primary.left - all.left, primary.top - all.top};
    layout.screen = {primary.width() / scale, primary.height() / scale};
    return layout;
}

Point pointer_on(const Layout& layout) {
    int x, y;
    SDL_GetGlobalMouseState(&x, &y);
    return layout.to_screen(x - layout.window.left, y - layout.window.top);
}

}  // namespace platform::sdl
