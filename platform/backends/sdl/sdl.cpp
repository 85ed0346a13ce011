#include "backends/sdl/sdl.h"

#include "gdi/surface.h"
#include "kernel/ansi.h"
#include "mmsystem/wave.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>

namespace platform::sdl {

namespace {

WORD vk_of(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<WORD>('A' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<WORD>('1' + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<WORD>(VK_F1 + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_MINUS: return 0xBD;
        case SDL_SCANCODE_EQUALS: return 0xBB;
        case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
        case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
        case SDL_SCANCODE_BACKSLASH: return 0xDC;
        case SDL_SCANCODE_SEMICOLON: return 0xBA;
        case SDL_SCANCODE_APOSTROPHE: return 0xDE;
        case SDL_SCANCODE_GRAVE: return 0xC0;
        case SDL_SCANCODE_COMMA: return 0xBC;
        case SDL_SCANCODE_PERIOD: return 0xBE;
        case SDL_SCANCODE_SLASH: return 0xBF;
        case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return VK_MENU;
        default: return 0;
    }
}

MouseButton button_of(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        default: return MouseButton::Left;
    }
}

// Sound libraries without a device to open (ALSA) report it on stderr; a
// saver without sound is no error, so while the device is looked for
// stderr goes nowhere.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(2)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

// Sound from the caller's memory, fed to SDL's audio callback.
class SoundOutput {
public:
    ~SoundOutput() {
        if (device_) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool play(std::span<const BYTE> image) {
        std::optional<mmsystem::Wave> wave = mmsystem::parse_wave(image);
        if (!wave || !open_for(*wave)) return false;
        SDL_LockAudioDevice(device_);
        samples_ = wave->samples;
        position_ = 0;
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void stop() {
        if (!device_) return;
        // After the lock the callback no longer reads the caller's memory.
        SDL_LockAudioDevice(device_);
        samples_ = {};
        position_ = 0;
        SDL_UnlockAudioDevice(device_);
    }

private:
    bool open_for(const mmsystem::Wave& w) {
        SDL_AudioFormat format = w.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        if (device_ && have_.freq == static_cast<int>(w.samples_per_second) && have_.format == format &&
            have_.channels == w.channels)
            return true;
        if (failed_) return false;
        QuietStderr quiet;
        if (!initialised_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                failed_ = true;  // no audio device: sounds fail quietly from now on
                return false;
            }
            initialised_ = true;
        }
        if (device_) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(w.samples_per_second);
        want.format = format;
        want.channels = static_cast<Uint8>(w.channels);
        want.samples = 1024;
        want.callback = &SoundOutput::feed;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, 0);
        if (!device_) failed_ = true;  // nothing to play on: not asked again
        return device_ != 0;
    }

    static void SDLCALL feed(void* self, Uint8* out, int len) {
        auto* s = static_cast<SoundOutput*>(self);
        std::size_t want = static_cast<std::size_t>(len);
        std::size_t left = s->samples_.size() - s->position_;
        std::size_t n = std::min(want, left);
        if (n) std::memcpy(out, s->samples_.data() + s->position_, n);
        std::memset(out + n, s->have_.silence, want - n);
        s->position_ += n;
    }

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec have_{};
    bool initialised_ = false;
    bool failed_ = false;
    std::span<const BYTE> samples_;
    std::size_t position_ = 0;
};

class SdlBackend : public Backend {
public:
    SdlBackend(Size screen, DisplayMode mode) : screen_(screen), mode_(mode), start_(SDL_GetTicks64()) {}

    ~SdlBackend() override {
        sound_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    Size screen_size() const override { return screen_; }
    DWORD now() override { return static_cast<DWORD>(SDL_GetTicks64() - start_); }

    std::optional<InputEvent> poll() override {
        if (!open_window()) return std::nullopt;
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

    void warp_cursor(Point pos) override {
        if (open_window()) SDL_WarpMouseInWindow(window_, pos.x, pos.y);
    }

    void show_cursor(bool visible) override {
        // The host's pointer is the platform's: hidden over the saver, an
        // arrow over the password prompt.
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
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

    std::optional<InputEvent> translate(const SDL_Event& e) {
        InputEvent ev;
        switch (e.type) {
            case SDL_QUIT:
                ev.type = InputEvent::Type::Terminate;
                return ev;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: ev.type = InputEvent::Type::Close; return ev;
                    case SDL_WINDOWEVENT_FOCUS_LOST: ev.type = InputEvent::Type::FocusLost; return ev;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: ev.type = InputEvent::Type::FocusGained; return ev;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        full_redraw_ = true;
                        return std::nullopt;
                    default: return std::nullopt;
                }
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

    SDL_Window* window_ = nullptr;
    std::string error_;
    Size screen_;
    DisplayMode mode_;
    Uint64 start_;
    bool full_redraw_ = true;
    std::unique_ptr<SoundOutput> sound_;
    std::deque<InputEvent> typed_;  // characters of one text input still to hand on
};

}  // namespace

std::unique_ptr<Backend> make_backend(DisplayMode mode, Size windowed_screen, std::string& error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        error = "no display (DISPLAY and WAYLAND_DISPLAY are not set); ZEMBRAST_BACKEND=headless runs without one";
        return nullptr;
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
    // driver that shows nothing anyone can see.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open the display ") + (display && *display ? display : wayland) + ": " +
                SDL_GetError() + "; ZEMBRAST_BACKEND=headless runs without one";
        return nullptr;
    }
    Size screen = windowed_screen;
    if (mode == DisplayMode::Fullscreen) {
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(0, &dm) != 0) {
            error = std::string("cannot read the display's size: ") + SDL_GetError();
            SDL_Quit();
            return nullptr;
        }
        screen = {dm.w, dm.h};
    }
    return std::make_unique<SdlBackend>(screen, mode);
}

}  // namespace platform::sdl
