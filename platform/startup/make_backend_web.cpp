// The web build's page: the web backend, and only it (a page has no
// script to run headless, nor a window to be lent).
#include "startup/make_backend.h"

#include "backends/web/web.h"
#include "base/say.h"

namespace platform::startup {

std::unique_ptr<Backend> make_backend(const Settings& settings, const RunKind& kind, int& status,
                                      std::function<void()>) {
    // A protected saver runs, its prompt keeping it on the page until the
    // password is typed: the page says that this locks no computer (the tab
    // can be closed).
    if (kind.hosted() || settings.backend != Settings::BackendKind::Display) {
        say(kind.hosted() ? "a page lends no window: a hosted saver does not run in the web build"
                          : "a page shows its screen on itself: ZEMBRAST_BACKEND is not for it");
        status = 2;
        return nullptr;
    }
    // A page locks nothing: must_lock stays false.
    DisplayOptions options;
    options.mode = kind.display_mode();
    options.windowed_screen = settings.screen.value_or(Size{640, 480});
    std::string error;
    std::unique_ptr<Backend> backend = web::make_backend(options, error);
    if (!backend) {
        say(error);
        status = 2;
    }
    return backend;
}

}  // namespace platform::startup
