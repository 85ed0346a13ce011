// The desktop in an ordinary window (the settings): the platform's screen
// at the size asked for, on the monitor where the pointer is.
#include "backends/sdl/host.h"

namespace platform::sdl {

namespace {

class DesktopWindow : public Host {
public:
    DesktopWindow(const Layout& layout, int monitor) : Host(layout), monitor_(monitor) {}

    bool open(std::string& error) override {
        int at = SDL_WINDOWPOS_CENTERED_DISPLAY(monitor_);
        window_ = SDL_CreateWindow("Zembrast", at, at, layout_.window.width(), layout_.window.height(), 0);
        if (!window_) {
            error = SDL_GetError();
            return false;
        }
        // The pointer's state, shown or hidden, set before there was a window
        // to show it on, is given to the new one.
        SDL_SetCursor(nullptr);
        return true;
    }

private:
    int monitor_;
};

}  // namespace

std::unique_ptr<Host> desktop_window(Size screen, int scale, bool bounded, std::string& error) {
    if (bounded) {
        auto display = covering_layout(1, true, error);
        if (!display) return nullptr;
        Size window{screen.cx * scale, screen.cy * scale};
        Size all{display->window.width(), display->window.height()};
        if (window.cx > all.cx || window.cy > all.cy) {
            error = desktop_too_large(window, all);
            return nullptr;
        }
    }
    Layout layout;
    layout.scale = scale;
    layout.screen = screen;
    layout.window = {0, 0, screen.cx * scale, screen.cy * scale};
    return std::make_unique<DesktopWindow>(layout, monitor_under_pointer());
}

}  // namespace platform::sdl
