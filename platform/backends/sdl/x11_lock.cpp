// A saver's full screen on X11, and its lock: one window over every monitor
// that no window manager moves, shrinks or puts anything above, holding the
// keyboard and the pointer on the X connection (backends/sdl/x11/lock.h).
#include "backends/sdl/host.h"
#include "backends/sdl/x11/lock.h"

#include <SDL_syswm.h>

namespace platform::sdl {

namespace {

constexpr DWORD kCheckInterval = 1000;  // ms between looks at the lock
constexpr auto kGrabPatience = std::chrono::seconds(3);

class X11Lock : public Host {
public:
    using Host::Host;

    bool open(std::string& error) override {
        // SDL's capture of the mouse while a button is down lets go of every
        // grab when it ends.
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
        Rect r = layout_.window;
        window_ = SDL_CreateWindow("Zembrast", r.left, r.top, r.width(), r.height(),
                                   SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
        if (!window_) {
            error = SDL_GetError();
            return false;
        }
        SDL_SetCursor(nullptr);
        SDL_ShowCursor(SDL_DISABLE);
        take_lock();
        return true;
    }

    bool lock_held() const override { return lock_ != nullptr; }
    std::string why_unlocked() const override { return why_; }
    std::optional<Point> start_cursor() const override { return pointer_on(layout_); }

    void on_x_event(const XEvent& event) override {
        if (lock_) lock_->on_event(event);
    }

    // Holding the lock, the saver keeps the keyboard whoever has the focus;
    // the lock takes the focus back.  SDL lets go of the grabs when the
    // focus or the pointer comes or goes: they are taken again at once.
    bool on_focus_change() override {
        if (!lock_) return false;
        lock_->check();
        return true;
    }
    void on_crossing() override {
        if (lock_) lock_->check();
    }

    std::optional<DWORD> check_interval() const override {
        return lock_ ? std::optional<DWORD>(kCheckInterval) : std::nullopt;
    }
    void check() override {
        if (lock_) lock_->check();
    }

private:
    void take_lock() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
            why_ = "the window is no X11 window";
            return;
        }
        const Layout& l = layout_;
        Rect confine{l.origin.x, l.origin.y, l.origin.x + l.screen.cx * l.scale, l.origin.y + l.screen.cy * l.scale};
        lock_ = x11::ScreenLock::take(info.info.x11.display, info.info.x11.window, confine, kGrabPatience, why_);
    }

    std::unique_ptr<x11::ScreenLock> lock_;
    std::string why_;
};

}  // namespace

std::unique_ptr<Host> x11_lock(int scale, std::string& error) {
    std::optional<Layout> layout = covering_layout(scale, true, error);
    if (!layout) return nullptr;
    return std::make_unique<X11Lock>(*layout);
}

}  // namespace platform::sdl
