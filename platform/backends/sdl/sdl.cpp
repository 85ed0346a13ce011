#include "backends/sdl/sdl.h"

#include "backends/sdl/audio.h"
#include "backends/sdl/keys.h"
#include "backends/sdl/x11.h"
#include "gdi/surface.h"
#include "kernel/ansi.h"

#include <SDL.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace platform::sdl {

namespace {

MouseButton button_of(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        default: return MouseButton::Left;
    }
}

class SdlBackend : public Backend {
public:
    SdlBackend(Size screen, const Options& options)
        : screen_(screen), mode_(options.mode), host_window_(options.host_window), start_(SDL_GetTicks64()) {}

    ~SdlBackend() override {
        sound_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    Size screen_size() const override { return screen_; }
    DWORD now() override { return static_cast<DWORD>(SDL_GetTicks64() - start_); }

    std::optional<InputEvent> poll() override {
        if (!open_window()) return std::nullopt;
        if (mode_ == DisplayMode::Hosted && x11::foreign_window_gone() && !host_gone_) {
            // The host destroyed the window it lent: the run is over.
            host_gone_ = true;
            InputEvent ev;
            ev.type = InputEvent::Type::Terminate;
            return ev;
        }
        SDL_Event e;
        while (typed_.empty() && SDL_PollEvent(&e)) {
            if (auto ev = translate(e)) return ev;
        }
        if (typed_.empty()) return std::nullopt;
        InputEvent c = typed_.front();
        typed_.pop_front();
        return c;
    }

    bool types_characters() const override { return true; }

    void wait(std::optional<DWORD> deadline) override {
        if (!open_window()) throw RunStopped{2, "zembrast: cannot open a window on the display: " + error_};
        if (!deadline) {
            SDL_WaitEvent(nullptr);
            return;
        }
        DWORD t = now();
        if (*deadline <= t) return;
        SDL_WaitEventTimeout(nullptr, static_cast<int>(*deadline - t));
    }

    void present(const Surface& screen, const Region& dirty) override {
        if (!open_window()) return;
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target) return;
        std::vector<Rect> rects = full_redraw_ ? std::vector<Rect>{screen.bounds()} : dirty.rects();
        if (rects.empty()) return;
        full_redraw_ = false;
        std::vector<SDL_Rect> sdl_rects;
        SDL_LockSurface(target);
        for (const Rect& r0 : rects) {
            Rect r = r0.intersect({0, 0, std::min(screen.width(), target->w), std::min(screen.height(), target->h)});
            if (r.empty()) continue;
            Uint8* dst = static_cast<Uint8*>(target->pixels) + r.top * target->pitch +
                         r.left * target->format->BytesPerPixel;
            SDL_ConvertPixels(r.width(), r.height(), SDL_PIXELFORMAT_RGB888, screen.row(r.top) + r.left,
                              screen.width() * 4, target->format->format, dst, target->pitch);
            sdl_rects.push_back({r.left, r.top, r.width(), r.height()});
        }
        SDL_UnlockSurface(target);
        SDL_UpdateWindowSurfaceRects(window_, sdl_rects.data(), static_cast<int>(sdl_rects.size()));
    }

    std::optional<Point> cursor_position() override {
        int x, y;
        if (mode_ == DisplayMode::Fullscreen) {
            SDL_GetGlobalMouseState(&x, &y);
            return Point{x, y};
        }
        return std::nullopt;
    }

    // A host that lends its window keeps its pointer.
    void warp_cursor(Point pos) override {
        if (mode_ != DisplayMode::Hosted && open_window()) SDL_WarpMouseInWindow(window_, pos.x, pos.y);
    }

    void show_cursor(bool visible) override {
        // The host's pointer is the platform's: hidden over the saver, an
        // arrow over the password prompt.
        if (mode_ != DisplayMode::Hosted) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    bool play_sound(std::span<const BYTE> wave) override {
        if (!sound_) sound_ = std::make_unique<SoundOutput>();
        return sound_->play(wave);
    }

    void stop_sound() override {
        if (sound_) sound_->stop();
    }

private:
    // The host window comes when the platform first shows something, so that
    // a run that ends before (a second saver refusing to run) never covers
    // the display or takes its grab.
    bool open_window() {
        if (window_) return true;
        if (!error_.empty()) return false;
        if (mode_ == DisplayMode::Hosted) return wrap_host_window();
        Uint32 flags = mode_ == DisplayMode::Fullscreen
                           ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_INPUT_GRABBED | SDL_WINDOW_BORDERLESS
                           : 0;
        window_ = SDL_CreateWindow("Zembrast", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_.cx, screen_.cy,
                                   flags);
        if (!window_) {
            error_ = SDL_GetError();
            return false;
        }
        if (mode_ == DisplayMode::Fullscreen) {
            SDL_ShowCursor(SDL_DISABLE);
            SDL_SetWindowGrab(window_, SDL_TRUE);
            SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
            SDL_RaiseWindow(window_);
        }
        return true;
    }

    // The host's window is drawn into as it is: its size, no grab, and only
    // the events that tell of its shape.
    bool wrap_host_window() {
        window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(host_window_)));
        if (!window_ || !x11::follow_foreign_window(window_)) {
            error_ = window_ ? "the window is no X11 window" : SDL_GetError();
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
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
        // Hosted, the keyboard and the mouse are the host's.
        if (mode_ == DisplayMode::Hosted) return std::nullopt;
        switch (e.type) {
            case SDL_MOUSEMOTION:
                ev.type = InputEvent::Type::MouseMove;
                ev.pos = {e.motion.x, e.motion.y};
                return ev;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
                ev.pos = {e.button.x, e.button.y};
                ev.button = button_of(e.button.button);
                return ev;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                ev.vk = vk_of(e.key.keysym.scancode);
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
            case SDL_WINDOWEVENT_FOCUS_LOST: ev.type = InputEvent::Type::FocusLost; return ev;
            case SDL_WINDOWEVENT_FOCUS_GAINED: ev.type = InputEvent::Type::FocusGained; return ev;
            case SDL_WINDOWEVENT_EXPOSED: full_redraw_ = true; return std::nullopt;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                full_redraw_ = true;
                // The platform's screen is the host window, whatever its size.
                if (mode_ != DisplayMode::Hosted || w.data1 < 1 || w.data2 < 1 ||
                    (w.data1 == screen_.cx && w.data2 == screen_.cy))
                    return std::nullopt;
                screen_ = {w.data1, w.data2};
                ev.type = InputEvent::Type::ScreenResized;
                return ev;
            default: return std::nullopt;
        }
    }

    SDL_Window* window_ = nullptr;
    std::string error_;
    Size screen_;
    DisplayMode mode_;
    unsigned long host_window_;
    bool host_gone_ = false;
    Uint64 start_;
    bool full_redraw_ = true;
    std::unique_ptr<SoundOutput> sound_;
    std::deque<InputEvent> typed_;  // characters of one text input still to hand on
};

}  // namespace

std::unique_ptr<Backend> make_backend(const Options& options, std::string& error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hosted = options.mode == DisplayMode::Hosted;
    if ((!display || !*display) && (hosted || !wayland || !*wayland)) {
        error = "no display (DISPLAY and WAYLAND_DISPLAY are not set); ZEMBRAST_BACKEND=headless runs without one";
        return nullptr;
    }
    Size screen = options.windowed_screen;
    if (hosted) {
        // Asked before SDL wraps it: SDL takes a window that is not there
        // for a fatal error.
        std::optional<Size> size = x11::window_size(display, options.host_window);
        if (!size) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", options.host_window);
            error = std::string("XSCREENSAVER_WINDOW names no window on the display ") + display + " (" + id + ")";
            return nullptr;
        }
        screen = *size;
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
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open the display ") + (display && *display ? display : wayland) + ": " +
                SDL_GetError() + "; ZEMBRAST_BACKEND=headless runs without one";
        return nullptr;
    }
    if (options.mode == DisplayMode::Fullscreen) {
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(0, &dm) != 0) {
            error = std::string("cannot read the display's size: ") + SDL_GetError();
            SDL_Quit();
            return nullptr;
        }
        screen = {dm.w, dm.h};
    }
    return std::make_unique<SdlBackend>(screen, options);
}

}  // namespace platform::sdl
