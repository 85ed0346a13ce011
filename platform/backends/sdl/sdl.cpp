#include "backends/sdl/sdl.h"

#include "backends/sdl/audio.h"
#include "backends/sdl/host.h"
#include "backends/sdl/keys.h"
#include "backends/sdl/x11/errors.h"
#include "backends/sdl/x11/keyboard.h"
#include "backends/sdl/x11/lent.h"
#include "gdi/surface.h"
#include "kernel/ansi.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace platform::sdl {

namespace {

constexpr DWORD kPumpInterval = 10;  // ms a busy platform goes without fetching events

MouseButton button_of(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        default: return MouseButton::Left;
    }
}

class SdlBackend : public Backend {
public:
    SdlBackend(std::unique_ptr<x11::Errors> errors, std::unique_ptr<Host> host, bool must_lock)
        : errors_(std::move(errors)), host_(std::move(host)), must_lock_(must_lock), start_(SDL_GetTicks64()) {}

    ~SdlBackend() override {
        sound_.reset();
        host_.reset();
        SDL_Quit();
    }

    Size screen_size() const override { return host_->layout().screen; }
    Millis now() override { return SDL_GetTicks64() - start_; }

    std::optional<InputEvent> poll() override {
        if (!open_window()) return std::nullopt;
        if (auto ev = host_->on_poll()) {
            // Memory lent of the window is taken back before the window goes.
            if (ev->type == InputEvent::Type::ScreenResized) {
                lent_ = false;
                full_redraw_ = true;
            }
            return ev;
        }
        if (next_check_ && now() >= *next_check_) check_host();
        if (sound_) sound_->rest_when_done();
        // The host's events are fetched once a wake-up (wait does it); only
        // a platform too busy to wait fetches them here, now and then.
        if (now() - last_pump_ >= kPumpInterval) pump();
        SDL_Event e;
        while (typed_.empty() && queued_ && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            if (auto ev = translate(e)) return ev;
        }
        if (typed_.empty()) {
            queued_ = false;  // SDL's queue is empty until the next fetch
            return std::nullopt;
        }
        InputEvent c = typed_.front();
        typed_.pop_front();
        return c;
    }

    bool types_characters() const override { return true; }

    void wait(std::optional<Millis> deadline) override {
        if (!open_window()) throw RunStopped{2, "zembrast: cannot open a window on the display: " + error_};
        // The mode looks at its hold on the display when it is due, whatever
        // else is.
        if (next_check_) deadline = std::min(deadline.value_or(*next_check_), *next_check_);
        // Waiting fetches what has come (and sleeps until something does).
        Millis t = now();
        if (!deadline) SDL_WaitEvent(nullptr);
        else if (*deadline > t) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<Millis>(*deadline - t, INT_MAX)));
        else pump();
        last_pump_ = now();
        queued_ = true;
    }

    void present(const Surface& screen, const Region& dirty) override {
        // Nothing changed, nothing to do.
        if (!full_redraw_ && dirty.empty()) return;
        if (!open_window()) return;
        SDL_Surface* target = SDL_GetWindowSurface(host_->window());
        if (!target) return;
        bool whole = full_redraw_;
        std::vector<Rect> rects = whole ? std::vector<Rect>{screen.bounds()} : coalesced(dirty);
        full_redraw_ = false;
        // What the platform's screen does not cover (the other monitors) is
        // black.
        if (whole && !lent_) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        std::vector<SDL_Rect> updated;
        SDL_LockSurface(target);
        for (const Rect& r0 : rects) {
            Rect r = r0.intersect(screen.bounds());
            // Drawn in the window surface itself, it is there already.
            if (!r.empty() && (lent_ || copy(screen, r, *target))) updated.push_back(host_->layout().window_rect(r));
        }
        SDL_UnlockSurface(target);
        if (whole) updated = {SDL_Rect{0, 0, target->w, target->h}};
        SDL_UpdateWindowSurfaceRects(host_->window(), updated.data(), static_cast<int>(updated.size()));
    }

    // At scale 1, where the window surface has the platform's pixel format,
    // the platform draws straight into it (SDL shares it with the X server)
    // until a new size of the window makes SDL replace it.
    std::optional<ScreenMemory> lend_screen() override {
        const Layout& l = host_->layout();
        if (lent_ || l.scale != 1 || !host_->window() || full_redraw_) return std::nullopt;
        SDL_Surface* target = SDL_GetWindowSurface(host_->window());
        if (!target || target->format->format != SDL_PIXELFORMAT_RGB888 || target->pitch % 4 ||
            l.origin.x + l.screen.cx > target->w || l.origin.y + l.screen.cy > target->h)
            return std::nullopt;
        int stride = target->pitch / 4;
        lent_ = true;
        return ScreenMemory{static_cast<Pixel*>(target->pixels) + l.origin.y * stride + l.origin.x, stride};
    }

    std::optional<Point> cursor_position() override { return host_->start_cursor(); }

    void warp_cursor(Point pos) override {
        if (open_window()) host_->warp_cursor(pos);
    }

    void show_cursor(bool visible) override { host_->show_cursor(visible); }

    bool play_sound(std::span<const BYTE> wave) override {
        if (!sound_) sound_ = std::make_unique<SoundOutput>();
        return sound_->play(wave);
    }

    void stop_sound() override {
        if (sound_) sound_->stop();
    }

private:
    // The host window comes when the platform first shows something (and
    // again, should the mode lose it).  A saver that must lock does not run
    // where its mode cannot; once it runs, it runs on whatever befalls.
    bool open_window() {
        if (host_->window()) return true;
        if (!error_.empty()) return false;
        if (!host_->open(error_)) return false;
        bool first = !opened_;
        opened_ = true;
        if (first && must_lock_ && !host_->lock_held()) {
            std::string why = host_->why_unlocked();
            host_->close();
            throw RunStopped{2, "zembrast: cannot lock the screen: " + why +
                                    "; a password-protected saver does not run without its lock"};
        }
        if (auto interval = host_->check_interval()) next_check_ = now() + *interval;
        return true;
    }

    void check_host() {
        host_->check();
        if (auto interval = host_->check_interval()) next_check_ = now() + *interval;
        else next_check_.reset();
    }

    void pump() {
        SDL_PumpEvents();
        last_pump_ = now();
        queued_ = true;
    }

    // A step of the picture changes three rectangles that touch: one
    // rectangle around them costs the X server one request, not three, for
    // a few more pixels.
    static std::vector<Rect> coalesced(const Region& dirty) {
        const std::vector<Rect>& rects = dirty.rects();
        if (rects.size() < 2) return rects;
        long area = 0;
        for (const Rect& r : rects) area += static_cast<long>(r.width()) * r.height();
        Rect b = dirty.bounds();
        if (static_cast<long>(b.width()) * b.height() * 4 <= area * 5) return {b};
        return rects;
    }

    // The platform's pixels of the rectangle, enlarged to the scale, into
    // the window surface: each platform pixel a square of window pixels.
    bool copy(const Surface& screen, const Rect& r, SDL_Surface& target) {
        int s = host_->layout().scale;
        SDL_Rect w = host_->layout().window_rect(r);
        if (w.x < 0 || w.y < 0 || w.x + w.w > target.w || w.y + w.h > target.h) return false;
        int bpp = target.format->BytesPerPixel;
        Uint8* dst = static_cast<Uint8*>(target.pixels) + w.y * target.pitch + w.x * bpp;
        if (s == 1) {
            SDL_ConvertPixels(r.width(), r.height(), SDL_PIXELFORMAT_RGB888, screen.row(r.top) + r.left,
                              screen.width() * 4, target.format->format, dst, target.pitch);
            return true;
        }
        row_.resize(static_cast<std::size_t>(w.w));
        for (int y = r.top; y < r.bottom; ++y) {
            const Pixel* src = screen.row(y) + r.left;
            for (int x = 0; x < r.width(); ++x) std::fill_n(row_.begin() + x * s, s, src[x]);
            SDL_ConvertPixels(w.w, 1, SDL_PIXELFORMAT_RGB888, row_.data(), w.w * 4, target.format->format, dst,
                              target.pitch);
            for (int k = 1; k < s; ++k) std::copy_n(dst, w.w * bpp, dst + k * target.pitch);
            dst += s * target.pitch;
        }
        return true;
    }

    std::optional<InputEvent> translate(const SDL_Event& e) {
        InputEvent ev;
        if (e.type == SDL_WINDOWEVENT) return window_event(e.window);
        if (e.type == SDL_QUIT) {
            ev.type = InputEvent::Type::Terminate;
            return ev;
        }
        if (!host_->takes_input()) return std::nullopt;
        const Layout& l = host_->layout();
        switch (e.type) {
            case SDL_SYSWMEVENT:
                if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
                    const XEvent& x = e.syswm.msg->msg.x11.event;
                    host_->on_x_event(x);
                    // SDL calls the third-level key the right Alt: the raw
                    // event, which comes first, tells them apart.
                    if (x.type == KeyPress || x.type == KeyRelease) third_level_ = x11::is_third_level_key(x);
                }
                return std::nullopt;
            case SDL_MOUSEMOTION:
                ev.type = InputEvent::Type::MouseMove;
                ev.pos = l.to_screen(e.motion.x, e.motion.y);
                return ev;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
                ev.pos = l.to_screen(e.button.x, e.button.y);
                ev.button = button_of(e.button.button);
                return ev;
            case SDL_MOUSEWHEEL:
                if (e.wheel.y == 0) return std::nullopt;
                ev.type = InputEvent::Type::Wheel;
                ev.wheel = e.wheel.y;  // as the user set it up, natural scrolling too
                return ev;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                ev.vk = vk_of(e.key.keysym, third_level_);
                if (!ev.vk) return std::nullopt;
                return ev;
            case SDL_TEXTINPUT: {
                // What the user typed, in the host's keyboard layout: each
                // character of it an event of its own.
                for (const char* p = e.text.text; *p;) {
                    std::size_t n = 0;
                    BYTE ch = ansi::from_utf8(p, &n);
                    if (!n) break;
                    if (ch) {
                        InputEvent c;
                        c.type = InputEvent::Type::KeyDown;
                        c.ch = ch;
                        typed_.push_back(c);
                    }
                    p += n;
                }
                return std::nullopt;
            }
            default:
                return std::nullopt;
        }
    }

    std::optional<InputEvent> window_event(const SDL_WindowEvent& w) {
        InputEvent ev;
        switch (w.event) {
            case SDL_WINDOWEVENT_CLOSE: ev.type = InputEvent::Type::Close; return ev;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (host_->on_focus_change()) return std::nullopt;
                ev.type = w.event == SDL_WINDOWEVENT_FOCUS_LOST ? InputEvent::Type::FocusLost
                                                                : InputEvent::Type::FocusGained;
                return ev;
            case SDL_WINDOWEVENT_ENTER:
            case SDL_WINDOWEVENT_LEAVE: host_->on_crossing(); return std::nullopt;
            case SDL_WINDOWEVENT_EXPOSED: full_redraw_ = true; return std::nullopt;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                full_redraw_ = true;
                bool resized = host_->on_resized(w.data1, w.data2);
                // SDL makes a new window surface at the next look: memory
                // lent from the old one is taken back first.
                if (!resized && !lent_) return std::nullopt;
                lent_ = false;
                ev.type = InputEvent::Type::ScreenResized;
                return ev;
            }
            default: return std::nullopt;
        }
    }

    std::unique_ptr<x11::Errors> errors_;  // after SDL has closed its connections
    std::unique_ptr<Host> host_;
    bool must_lock_;
    bool opened_ = false;
    std::string error_;  // why the window could not be opened
    Uint64 start_;
    bool full_redraw_ = true;
    bool third_level_ = false;
    bool lent_ = false;  // the window surface's memory is the platform's screen
    std::optional<Millis> next_check_;
    Millis last_pump_ = 0;
    bool queued_ = true;  // SDL's queue may hold events: fetched since it was last emptied
    std::unique_ptr<SoundOutput> sound_;
    std::deque<InputEvent> typed_;  // characters of one text input still to hand on
    std::vector<Pixel> row_;        // one row enlarged to the scale
};

// ZEMBRAST_SCALE=auto: the desktop's own scale where it says one, else the
// display's dots per inch over the platform's 96.
int auto_scale(const Options& options) {
    if (options.desktop_scale) return *options.desktop_scale;
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0 || dpi <= 0) return 1;
    return std::max(1, static_cast<int>(std::floor(dpi / 96.0f)));
}

}  // namespace

std::unique_ptr<Backend> make_backend(const Options& options, std::string& error) {
    bool hosted = options.mode == DisplayMode::Hosted;
    bool x11_named = !options.x11_display.empty();
    if (options.video_driver.empty() && !x11_named) {
        error = options.wayland_display.empty()
                    ? "no display (DISPLAY and WAYLAND_DISPLAY are not set) to show the saver (/s) or its settings "
                      "(/c) on; ZEMBRAST_BACKEND=headless runs without one"
                    : "no X display (DISPLAY is not set) for ZEMBRAST_BACKEND=sdl; ZEMBRAST_BACKEND=wayland shows "
                      "on the Wayland display";
        return nullptr;
    }
    std::optional<Size> host_size;
    if (hosted) {
        // Asked before SDL wraps it: SDL takes a window that is not there
        // for a fatal error.
        host_size = x11::window_size(options.x11_display, options.host_window);
        if (!host_size) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", options.host_window);
            error = "XSCREENSAVER_WINDOW names no window on the display " + options.x11_display + " (" + id + ")";
            return nullptr;
        }
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, options.acceleration.c_str());
    // Closing the window is the platform's business; SIGINT and SIGTERM
    // still arrive as SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
    // The saver is what runs while the display idles, not a reason to keep
    // it awake: the X server's blanking and DPMS go on as without it.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The display named, and no other: SDL would otherwise fall back to a
    // driver that shows nothing anyone can see.  A host's window is an X
    // window.
    if (hosted) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (!options.video_driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.video_driver.c_str());
    else SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    auto errors = std::make_unique<x11::Errors>();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = "cannot open the display " + options.x11_display + ": " + SDL_GetError() +
                "; ZEMBRAST_BACKEND=headless runs without one";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool x11 = driver && std::string(driver) == "x11";
    // The raw X events: the lock's, and the one that tells AltGr from Alt.
    if (x11) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Audio devices coming and going are no news here; SDL would post them
    // from its own threads.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);

    // The display mode, settled once.
    int scale = options.scale ? options.scale : auto_scale(options);
    std::unique_ptr<Host> host;
    switch (options.mode) {
        case DisplayMode::Windowed:
            host = desktop_window(options.windowed_screen, scale, std::string(driver ? driver : "") != "dummy", error);
            break;
        case DisplayMode::Fullscreen: host = x11 ? x11_lock(scale, error) : plain_fullscreen(scale, error); break;
        case DisplayMode::Hosted: host = lent_window(options.host_window, *host_size, scale); break;
    }
    if (!host) {
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlBackend>(std::move(errors), std::move(host), options.must_lock);
}

}  // namespace platform::sdl
