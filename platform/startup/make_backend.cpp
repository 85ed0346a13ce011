// The native build's backends: headless, Wayland's or X11's.
#include "startup/make_backend.h"

#include "backends/wayland/wayland.h"
#include "backends/x11/x11.h"
#include "base/say.h"

namespace platform::startup {

// Wayland's backend where the environment names a Wayland display, or the
// user asks for it; X11's where the display is X's, and always for a window
// another program lends, which is an X window.
bool uses_wayland(const Settings& settings, const RunKind& kind) {
    if (settings.backend == Settings::BackendKind::Wayland) return true;
    return settings.backend == Settings::BackendKind::Display && !settings.wayland_display.empty() && !kind.hosted();
}

std::unique_ptr<Backend> make_backend(const Settings& settings, const RunKind& kind, int& status,
                                      std::function<void()> shown) {
    if (settings.backend == Settings::BackendKind::Headless) return make_headless(settings, status);
    DisplayOptions options;
    options.mode = kind.display_mode();
    options.windowed_screen = settings.screen.value_or(Size{640, 480});
    options.host_window = kind.host_window.value_or(0);
    options.host_window_source = kind.host_window_source;
    options.scale = settings.scale;
    options.must_lock = kind.must_lock();
    options.holder_socket = settings.holder_socket;
    options.x11_display = settings.x11_display;
    options.wayland_display = settings.wayland_display;
    options.desktop_scale = settings.desktop_scale;
    options.locale = settings.locale;
    options.shown = std::move(shown);
    std::string error;
    std::unique_ptr<Backend> backend =
        uses_wayland(settings, kind) ? wayland::make_backend(options, error) : x11::make_backend(options, error);
    if (!backend) {
        say(error);
        status = 2;
    }
    return backend;
}

}  // namespace platform::startup
