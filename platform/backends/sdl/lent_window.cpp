// A saver run in a window another program lends (xscreensaver's): drawn into
// as it is, at its size as it changes, with no grab and no input -- the
// lender owns the keyboard, the mouse and the lock.
#include "backends/sdl/host.h"
#include "backends/sdl/x11/errors.h"
#include "backends/sdl/x11/lent.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>

namespace platform::sdl {

namespace {

class LentWindow : public Host {
public:
    LentWindow(const Layout& layout, unsigned long window) : Host(layout), lent_(window) {}

    bool open(std::string& error) override {
        window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(lent_)));
        if (!window_) {
            error = SDL_GetError();
            return false;
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
            error = "the window is no X11 window";
            close();
            return false;
        }
        watch_ = x11::WindowWatch::start(info.info.x11.display);
        if (!watch_) {
            error = "the X connection takes no watch of the window";
            close();
            return false;
        }
        watch_->watch(info.info.x11.window);
        x11::follow_shape(info.info.x11.display, info.info.x11.window);
        return true;
    }

    // The lender keeps its pointer.
    void show_cursor(bool) override {}
    void warp_cursor(Point) override {}
    bool takes_input() const override { return false; }

    // The platform's screen is the window, whatever its size.
    bool on_resized(int w, int h) override {
        if (w >= 1 && h >= 1)
            layout_.screen = {std::max(1, w / layout_.scale), std::max(1, h / layout_.scale)};
        return true;
    }

    // The lender destroyed the window it lent: the run is over.
    std::optional<InputEvent> on_poll() override {
        if (!watch_ || !watch_->gone(lent_) || gone_told_) return std::nullopt;
        gone_told_ = true;
        InputEvent ev;
        ev.type = InputEvent::Type::Terminate;
        return ev;
    }

private:
    unsigned long lent_;
    x11::WindowWatch* watch_ = nullptr;  // the connection's
    bool gone_told_ = false;
};

}  // namespace

std::unique_ptr<Host> lent_window(unsigned long window, Size size, int scale) {
    Layout layout;
    layout.scale = scale;
    layout.window = {0, 0, size.cx, size.cy};
    layout.screen = {std::max(1, size.cx / scale), std::max(1, size.cy / scale)};
    return std::make_unique<LentWindow>(layout, window);
}

}  // namespace platform::sdl
