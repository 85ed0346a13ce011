#include "backends/sdl/sdl.h"

#include "backends/sdl/audio.h"
#include "backends/sdl/keys.h"
#include "backends/sdl/x11.h"
#include "gdi/surface.h"
#include "kernel/ansi.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace platform::sdl {

namespace {

constexpr DWORD kLockCheckInterval = 1000;  // ms between checks of the lock
constexpr auto kGrabPatience = std::chrono::seconds(3);
constexpr DWORD kPumpInterval = 10;         // ms a busy platform goes without fetching events

MouseButton button_of(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        default: return MouseButton::Left;
    }
}

// Division that rounds toward minus infinity, for places left of the screen.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Where the platform's screen lies in the host window: its top-left corner
// in the window's pixels, and the whole number of window pixels that show
// one of its pixels.
struct Layout {
    Rect window;    // on the desktop
    Point origin;   // of the platform's screen, in the window
    int scale = 1;
    Size screen;    // the platform's
};

class SdlBackend : public Backend {
public:
    SdlBackend(const Options& options, Layout layout, bool x11)
        : options_(options), layout_(layout), x11_(x11), start_(SDL_GetTicks64()) {}

    ~SdlBackend() override {
        sound_.reset();
        lock_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    Size screen_size() const override { return layout_.screen; }
    DWORD now() override { return static_cast<DWORD>(SDL_GetTicks64() - start_); }

    std::optional<InputEvent> poll() override {
        if (!open_window()) return std::nullopt;
        if (hosted() && x11::foreign_window_gone() && !host_gone_) {
            // The host destroyed the window it lent: the run is over.
            host_gone_ = true;
            InputEvent ev;
            ev.type = InputEvent::Type::Terminate;
            return ev;
        }
        check_lock();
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

    void wait(std::optional<DWORD> deadline) override {
        if (!open_window()) throw RunStopped{2, "zembrast: cannot open a window on the display: " + error_};
        // The lock is looked at once a second, whatever else is due.
        if (lock_) deadline = std::min(deadline.value_or(next_check_), next_check_);
        // Waiting fetches what has come (and sleeps until something does).
        DWORD t = now();
        if (!deadline) SDL_WaitEvent(nullptr);
        else if (*deadline > t) SDL_WaitEventTimeout(nullptr, static_cast<int>(*deadline - t));
        else pump();
        last_pump_ = now();
        queued_ = true;
    }

    void present(const Surface& screen, const Region& dirty) override {
        // Nothing changed, nothing to do.
        if (!full_redraw_ && dirty.empty()) return;
        if (!open_window()) return;
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target) return;
        bool whole = full_redraw_;
        std::vector<Rect> rects = whole ? std::vector<Rect>{screen.bounds()} : coalesced(dirty);
        full_redraw_ = false;
        // What the platform's screen does not cover (the other monitors) is
        // black.
        bool lent = lent_ && screen.row(0) == lent_;
        if (whole && !lent) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        std::vector<SDL_Rect> updated;
        SDL_LockSurface(target);
        for (const Rect& r0 : rects) {
            Rect r = r0.intersect(screen.bounds());
            // Drawn in the window surface itself, it is there already.
            if (!r.empty() && (lent || copy(screen, r, *target))) updated.push_back(window_rect(r));
        }
        SDL_UnlockSurface(target);
        if (whole) updated = {SDL_Rect{0, 0, target->w, target->h}};
        SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
    }

    // At scale 1, where the window surface has the platform's pixel format,
    // the platform draws straight into it (SDL shares it with the X server).
    std::optional<ScreenMemory> screen_memory() override {
        if (layout_.scale != 1 || !window_ || full_redraw_) return std::nullopt;
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target || target->format->format != SDL_PIXELFORMAT_RGB888 || target->pitch % 4 ||
            layout_.origin.x + layout_.screen.cx > target->w || layout_.origin.y + layout_.screen.cy > target->h)
            return std::nullopt;
        int stride = target->pitch / 4;
        lent_ = static_cast<Pixel*>(target->pixels) + layout_.origin.y * stride + layout_.origin.x;
        return ScreenMemory{lent_, stride};
    }

    std::optional<Point> cursor_position() override {
        if (options_.mode != DisplayMode::Fullscreen) return std::nullopt;
        int x, y;
        SDL_GetGlobalMouseState(&x, &y);
        return to_screen(x - layout_.window.left, y - layout_.window.top);
    }

    // A host that lends its window keeps its pointer.
    void warp_cursor(Point pos) override {
        if (hosted() || !open_window()) return;
        int s = layout_.scale;
        SDL_WarpMouseInWindow(window_, layout_.origin.x + pos.x * s + s / 2, layout_.origin.y + pos.y * s + s / 2);
    }

    void show_cursor(bool visible) override {
        // The host's pointer is the platform's: hidden over the saver, an
        // arrow over the password prompt.
        if (!hosted()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    bool play_sound(std::span<const BYTE> wave) override {
        if (!sound_) sound_ = std::make_unique<SoundOutput>();
        return sound_->play(wave);
    }

    void stop_sound() override {
        if (sound_) sound_->stop();
    }

private:
    bool hosted() const { return options_.mode == DisplayMode::Hosted; }
    // On X11 a full-screen saver holds the lock itself; elsewhere SDL's own
    // full screen and grabs are what there is.
    bool x11_lock() const { return x11_ && options_.mode == DisplayMode::Fullscreen; }

    // The host window comes when the platform first shows something, so that
    // a run that ends before (a second saver refusing to run) never covers
    // the display or takes its grab.
    bool open_window() {
        if (window_) return true;
        if (!error_.empty()) return false;
        if (hosted()) return wrap_host_window();
        Uint32 flags = 0;
        Rect r = layout_.window;
        int x = r.left, y = r.top;
        if (x11_lock()) {
            // Every monitor under one window that no window manager moves,
            // shrinks or puts anything above.  SDL's capture of the mouse
            // while a button is down lets go of every grab when it ends.
            SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
            SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
            flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
        } else if (options_.mode == DisplayMode::Fullscreen) {
            flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_INPUT_GRABBED | SDL_WINDOW_BORDERLESS;
        } else {
            x = y = SDL_WINDOWPOS_CENTERED_DISPLAY(options_.display);
        }
        window_ = SDL_CreateWindow("Zembrast", x, y, r.width(), r.height(), flags);
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
        if (!window_) {
            error_ = SDL_GetError();
            return false;
        }
        // The pointer's state, shown or hidden, set before there was a window
        // to show it on, is given to the new one.
        SDL_SetCursor(nullptr);
        if (options_.mode == DisplayMode::Fullscreen) {
            SDL_ShowCursor(SDL_DISABLE);
            if (x11_lock()) {
                take_lock();
            } else {
                SDL_SetWindowGrab(window_, SDL_TRUE);
                SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
                SDL_RaiseWindow(window_);
            }
        }
        return true;
    }

    // The keyboard and the pointer, held on the X connection; a protected
    // saver that cannot hold them does not pretend to lock.
    void take_lock() {
        std::string why;
        Size size = layout_.screen;
        Rect confine{layout_.origin.x, layout_.origin.y, layout_.origin.x + size.cx * layout_.scale,
                     layout_.origin.y + size.cy * layout_.scale};
        lock_ = x11::ScreenLock::take(window_, confine, kGrabPatience, why);
        next_check_ = now() + kLockCheckInterval;
        if (!lock_ && options_.protected_saver) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            throw RunStopped{2, "zembrast: cannot lock the screen: " + why +
                                    "; a password-protected saver does not run without its lock"};
        }
    }

    void pump() {
        SDL_PumpEvents();
        last_pump_ = now();
        queued_ = true;
    }

    void check_lock() {
        if (!lock_ || now() < next_check_) return;
        lock_->check();
        next_check_ = now() + kLockCheckInterval;
    }

    // The host's window is drawn into as it is: its size, no grab, and only
    // the events that tell of its shape.
    bool wrap_host_window() {
        window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(options_.host_window)));
        if (!window_ || !x11::follow_foreign_window(window_)) {
            error_ = window_ ? "the window is no X11 window" : SDL_GetError();
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        return true;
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
        int s = layout_.scale;
        SDL_Rect w = window_rect(r);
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

    SDL_Rect window_rect(const Rect& r) const {
        int s = layout_.scale;
        return {layout_.origin.x + r.left * s, layout_.origin.y + r.top * s, r.width() * s, r.height() * s};
    }

    // A place in the window, on the platform's screen.
    Point to_screen(int x, int y) const {
        return {floor_div(x - layout_.origin.x, layout_.scale), floor_div(y - layout_.origin.y, layout_.scale)};
    }

    std::optional<InputEvent> translate(const SDL_Event& e) {
        InputEvent ev;
        if (e.type == SDL_WINDOWEVENT) return window_event(e.window);
        if (e.type == SDL_QUIT) {
            ev.type = InputEvent::Type::Terminate;
            return ev;
        }
        // Hosted, the keyboard and the mouse are the host's.
        if (hosted()) return std::nullopt;
        switch (e.type) {
            case SDL_SYSWMEVENT:
                if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
                    const XEvent& x = e.syswm.msg->msg.x11.event;
                    if (lock_) lock_->on_event(x);
                    // SDL calls the third-level key the right Alt: the raw
                    // event, which comes first, tells them apart.
                    if (x.type == KeyPress || x.type == KeyRelease) third_level_ = x11::is_third_level_key(x);
                }
                return std::nullopt;
            case SDL_MOUSEMOTION:
                ev.type = InputEvent::Type::MouseMove;
                ev.pos = to_screen(e.motion.x, e.motion.y);
                return ev;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
                ev.pos = to_screen(e.button.x, e.button.y);
                ev.button = button_of(e.button.button);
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
            // Holding the lock, the saver keeps the keyboard whoever has the
            // focus; the lock takes the focus back.  SDL lets go of the grabs
            // when the focus or the pointer comes or goes: they are taken
            // again at once.
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (lock_) {
                    lock_->check();
                    return std::nullopt;
                }
                ev.type = w.event == SDL_WINDOWEVENT_FOCUS_LOST ? InputEvent::Type::FocusLost
                                                                : InputEvent::Type::FocusGained;
                return ev;
            case SDL_WINDOWEVENT_ENTER:
            case SDL_WINDOWEVENT_LEAVE:
                if (lock_) lock_->check();
                return std::nullopt;
            case SDL_WINDOWEVENT_EXPOSED: full_redraw_ = true; return std::nullopt;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                full_redraw_ = true;
                // Hosted, the platform's screen is the host window, whatever
                // its size.
                if (hosted() && w.data1 >= 1 && w.data2 >= 1)
                    layout_.screen = {std::max(1, w.data1 / layout_.scale), std::max(1, w.data2 / layout_.scale)};
                // SDL makes a new window surface at the next look: memory
                // lent from the old one is given back first.
                if (!lent_ && !hosted()) return std::nullopt;
                lent_ = nullptr;
                ev.type = InputEvent::Type::ScreenResized;
                return ev;
            }
            default: return std::nullopt;
        }
    }

    Options options_;
    Layout layout_;
    bool x11_;
    SDL_Window* window_ = nullptr;
    std::string error_;
    bool host_gone_ = false;
    Uint64 start_;
    bool full_redraw_ = true;
    bool third_level_ = false;
    std::unique_ptr<x11::ScreenLock> lock_;
    Pixel* lent_ = nullptr;  // the window surface's memory the platform draws in
    DWORD next_check_ = 0;
    DWORD last_pump_ = 0;
    bool queued_ = true;  // SDL's queue may hold events: fetched since it was last emptied
    std::unique_ptr<SoundOutput> sound_;
    std::deque<InputEvent> typed_;  // characters of one text input still to hand on
    std::vector<Pixel> row_;        // one row enlarged to the scale
};

// ---------------------------------------------------------------------------
// The display: its monitors and the scale

Rect bounds_of(int display) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(display, &b) != 0) return {};
    return {b.x, b.y, b.x + b.w, b.y + b.h};
}

// The monitor under the pointer, for a window of the desktop's.
int display_under_pointer() {
    int x, y;
    SDL_GetGlobalMouseState(&x, &y);
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
        if (Rect b = bounds_of(i); x >= b.left && x < b.right && y >= b.top && y < b.bottom) return i;
    return 0;
}

// ZEMBRAST_SCALE=auto: the desktop's own scale where it says one, else the
// display's dots per inch over the platform's 96.
int auto_scale() {
    for (const char* variable : {"GDK_SCALE", "QT_SCALE_FACTOR"})
        if (const char* v = std::getenv(variable); v && *v) {
            double s = std::atof(v);
            if (s >= 1) return static_cast<int>(std::floor(s));
        }
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0 || dpi <= 0) return 1;
    return std::max(1, static_cast<int>(std::floor(dpi / 96.0f)));
}

}  // namespace

std::unique_ptr<Backend> make_backend(const Options& options, std::string& error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hosted = options.mode == DisplayMode::Hosted;
    if ((!display || !*display) && (hosted || !wayland || !*wayland)) {
        error = "no display (DISPLAY and WAYLAND_DISPLAY are not set); ZEMBRAST_BACKEND=headless runs without one";
        return nullptr;
    }
    std::optional<Size> host_size;
    if (hosted) {
        // Asked before SDL wraps it: SDL takes a window that is not there
        // for a fatal error.
        host_size = x11::window_size(display, options.host_window);
        if (!host_size) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", options.host_window);
            error = std::string("XSCREENSAVER_WINDOW names no window on the display ") + display + " (" + id + ")";
            return nullptr;
        }
    }
    // The plain shared-memory window surface costs a fraction of the
    // OpenGL-backed one where there is no GPU; ZEMBRAST_SDL_ACCELERATION=1
    // asks for the latter.
    const char* accel = std::getenv("ZEMBRAST_SDL_ACCELERATION");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, accel && *accel ? accel : "0");
    // Closing the window is the platform's business; SIGINT and SIGTERM
    // still arrive as SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
    // The display named, and no other: SDL would otherwise fall back to a
    // driver that shows nothing anyone can see.  A host's window is an X
    // window.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (hosted) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (!chosen || !*chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
    // Before SDL opens the display: SDL's own handler then hands errors on
    // to it, and puts it back (not Xlib's, which exits) as SDL closes its
    // connections, when the last errors arrive.
    x11::catch_errors();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open the display ") + (display && *display ? display : wayland) + ": " +
                SDL_GetError() + "; ZEMBRAST_BACKEND=headless runs without one";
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

    Layout layout;
    layout.scale = options.scale ? options.scale : auto_scale();
    int s = layout.scale;
    if (hosted) {
        layout.window = {0, 0, host_size->cx, host_size->cy};
        layout.screen = {std::max(1, host_size->cx / s), std::max(1, host_size->cy / s)};
    } else if (options.mode == DisplayMode::Fullscreen) {
        // The platform's screen is the primary monitor; the window covers
        // them all.
        Rect primary = bounds_of(0);
        if (primary.empty()) {
            error = std::string("cannot read the display's size: ") + SDL_GetError();
            SDL_Quit();
            return nullptr;
        }
        Rect all = primary;
        if (x11)
            for (int i = 1; i < SDL_GetNumVideoDisplays(); ++i) all = all.unite(bounds_of(i));
        layout.window = all;
        layout.origin = {primary.left - all.left, primary.top - all.top};
        layout.screen = {primary.width() / s, primary.height() / s};
    } else {
        layout.screen = options.windowed_screen;
        layout.window = {0, 0, layout.screen.cx * s, layout.screen.cy * s};
    }
    Options resolved = options;
    resolved.display = options.mode == DisplayMode::Windowed ? display_under_pointer() : 0;
    return std::make_unique<SdlBackend>(resolved, layout, x11);
}

}  // namespace platform::sdl
