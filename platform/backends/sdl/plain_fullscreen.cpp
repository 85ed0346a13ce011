// A saver's full screen where the display is not X11: SDL's own full-screen
// window and its grabs are what there is.
#include "backends/sdl/host.h"

namespace platform::sdl {

namespace {

class PlainFullscreen : public Host {
public:
    using Host::Host;

    bool open(std::string& error) override {
        Rect r = layout_.window;
        window_ = SDL_CreateWindow("Zembrast", r.left, r.top, r.width(), r.height(),
                                   SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_INPUT_GRABBED | SDL_WINDOW_BORDERLESS);
        if (!window_) {
            error = SDL_GetError();
            return false;
        }
        SDL_SetCursor(nullptr);
        SDL_ShowCursor(SDL_DISABLE);
        SDL_SetWindowGrab(window_, SDL_TRUE);
        SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
        SDL_RaiseWindow(window_);
        return true;
    }

    // SDL's grabs, asked for as the window opened, are the lock this mode
    // has: how far the display honours them SDL does not say.
    bool lock_held() const override { return window_ != nullptr; }

    std::optional<Point> start_cursor() const override { return pointer_on(layout_); }
};

}  // namespace

std::unique_ptr<Host> plain_fullscreen(int scale, std::string& error) {
    std::optional<Layout> layout = covering_layout(scale, false, error);
    if (!layout) return nullptr;
    return std::make_unique<PlainFullscreen>(*layout);
}

}  // namespace platform::sdl
