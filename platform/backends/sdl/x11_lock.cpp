// A saver's full screen on X11, and its lock: one window over every monitor
// that no window manager moves, shrinks or puts anything above, holding the
// keyboard and the pointer on the X connection (backends/sdl/x11/lock.h).
// It follows the monitors as they change, and a window destroyed by another
// program is made again with its grabs.
#include "backends/sdl/host.h"
#include "backends/sdl/x11/errors.h"
#include "backends/sdl/x11/lock.h"

#include <SDL_syswm.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform::sdl {

namespace {

constexpr DWORD kCheckInterval = 1000;  // ms between looks at a lock that holds
constexpr DWORD kRetryInterval = 50;    // and at one that lost a grab
constexpr auto kGrabPatience = std::chrono::seconds(3);

// Xwayland says so by an extension of its name (from version 23), and by
// the names of its outputs (all versions).
bool is_xwayland(Display* display) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error)) return true;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) return false;
    bool xwayland = false;
    for (int i = 0; i < resources->noutput && !xwayland; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (info && std::string(info->name, info->nameLen).rfind("XWAYLAND", 0) == 0) xwayland = true;
        if (info) XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return xwayland;
}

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

    // Every X screen of the display covered, both grabs held.
    bool lock_held() const override { return lock_ && lock_->held() && screens_ == 1 && !xwayland_; }
    std::string why_unlocked() const override { return why_; }
    std::optional<Point> start_cursor() const override { return pointer_on(layout_); }

    void on_x_event(const XEvent& event) override {
        if (lock_) lock_->on_event(event);
        // The root changes its size as monitors come, go or change their
        // modes.
        if (event.type == ConfigureNotify && display_ && event.xconfigure.window == DefaultRootWindow(display_)) {
            XRRUpdateConfiguration(const_cast<XEvent*>(&event));
            follow_monitors();
        }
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

    std::optional<InputEvent> on_poll() override {
        InputEvent resized;
        resized.type = InputEvent::Type::ScreenResized;
        // Another program destroyed the window: the platform gives back the
        // memory it drew in first, then the window is made again (the
        // backend opens it at its next look).
        if (lock_ && lock_->destroyed()) {
            if (!remaking_) {
                remaking_ = true;
                return resized;
            }
            remaking_ = false;
            lock_.reset();
            // SDL waits for the UnmapNotify of a window it hides before it
            // destroys it; a window already gone sends none.
            XEvent unmap{};
            unmap.xunmap.type = UnmapNotify;
            unmap.xunmap.display = display_;
            unmap.xunmap.event = unmap.xunmap.window = lock_window_;
            XPutBackEvent(display_, &unmap);
            close();
            // SDL's requests on the window that is gone have failed by now.
            XSync(display_, False);
            watch_->forget(lock_window_);
            return std::nullopt;
        }
        if (layout_changed_) {
            layout_changed_ = false;
            return resized;
        }
        return std::nullopt;
    }

    std::optional<DWORD> check_interval() const override {
        if (!lock_) return std::nullopt;
        return lock_->held() ? kCheckInterval : kRetryInterval;
    }
    // A change of the monitors that leaves the root's size as it was (a new
    // primary, one monitor for another) is seen here.
    void check() override {
        if (lock_) lock_->check();
        follow_monitors();
    }

private:
    void take_lock() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
            why_ = "the window is no X11 window";
            return;
        }
        display_ = info.info.x11.display;
        if (!watch_ && !(watch_ = x11::WindowWatch::start(display_))) {
            why_ = "the X connection takes no watch of the window";
            return;
        }
        screens_ = ScreenCount(display_);
        // Xwayland grants grabs over its own windows only: the Wayland
        // clients beside it go on getting every key.
        xwayland_ = is_xwayland(display_);
        if (xwayland_)
            why_ = "the X server is Xwayland, whose grabs keep nothing from the Wayland clients "
                   "(ZEMBRAST_BACKEND=wayland locks on the compositor itself)";
        else if (screens_ > 1)
            why_ = "the display has " + std::to_string(screens_) + " X screens and the lock covers the first only";
        listen_to_monitors();
        const Layout& l = layout_;
        Rect confine{l.window.left + l.origin.x, l.window.top + l.origin.y,
                     l.window.left + l.origin.x + l.screen.cx * l.scale, l.window.top + l.origin.y + l.screen.cy * l.scale};
        lock_window_ = info.info.x11.window;
        lock_ = x11::ScreenLock::prepare(display_, info.info.x11.window, l.window, confine, *watch_);
        // The first lock waits a while for a grab another program holds; one
        // made again takes what it can at once and asks again soon.
        bool held = lock_->take(taken_once_ ? std::chrono::milliseconds(0) : kGrabPatience);
        if (!held && !taken_once_) {
            why_ = "another program holds the keyboard or the pointer";
            lock_.reset();
        }
        taken_once_ = true;
    }

    // The root's changes of size, on top of what SDL listens to there (SDL
    // does not hand on RandR's own events).
    void listen_to_monitors() {
        int events = 0, errors = 0;
        randr_ = XRRQueryExtension(display_, &events, &errors);
        Window root = DefaultRootWindow(display_);
        XWindowAttributes a;
        XGetWindowAttributes(display_, root, &a);
        XSelectInput(display_, root, a.your_event_mask | StructureNotifyMask);
    }

    // The window over the monitors as they are now, the platform's screen
    // the primary one.
    void follow_monitors() {
        if (!randr_ || !display_) return;
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
        if (!monitors) return;
        Rect all, primary;
        for (int i = 0; i < count; ++i) {
            const XRRMonitorInfo& m = monitors[i];
            Rect r{m.x, m.y, m.x + m.width, m.y + m.height};
            all = i == 0 ? r : all.unite(r);
            if (m.primary || i == 0) primary = r;
        }
        XRRFreeMonitors(monitors);
        if (count == 0 || primary.empty()) return;
        Layout l = layout_;
        l.window = all;
        l.origin = {primary.left - all.left, primary.top - all.top};
        l.screen = {std::max(1, primary.width() / l.scale), std::max(1, primary.height() / l.scale)};
        if (l.window == layout_.window && l.origin == layout_.origin && l.screen == layout_.screen) return;
        layout_ = l;
        layout_changed_ = true;
        if (lock_)
            lock_->follow(all, {primary.left, primary.top, primary.left + l.screen.cx * l.scale,
                                primary.top + l.screen.cy * l.scale});
    }

    Display* display_ = nullptr;
    x11::WindowWatch* watch_ = nullptr;  // the connection's
    std::unique_ptr<x11::ScreenLock> lock_;
    Window lock_window_ = 0;  // forgotten by the watch once made again
    std::string why_;
    int screens_ = 1;
    bool xwayland_ = false;  // the X server is a Wayland compositor's
    bool taken_once_ = false;
    bool remaking_ = false;
    bool layout_changed_ = false;
    bool randr_ = false;
};

}  // namespace

std::unique_ptr<Host> x11_lock(int scale, std::string& error) {
    std::optional<Layout> layout = covering_layout(scale, true, error);
    if (!layout) return nullptr;
    return std::make_unique<X11Lock>(*layout);
}

}  // namespace platform::sdl
