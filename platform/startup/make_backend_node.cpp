// The web build's program under node (the tests'): headless, as
// ZEMBRAST_BACKEND=headless runs the native one.
#include "startup/make_backend.h"

#include "base/say.h"

namespace platform::startup {

std::unique_ptr<Backend> make_backend(const Settings& settings, const RunKind&, int& status, std::function<void()>) {
    if (settings.backend == Settings::BackendKind::Headless) return make_headless(settings, status);
    say("under node the program runs headless only: ZEMBRAST_BACKEND=headless");
    status = 2;
    return nullptr;
}

}  // namespace platform::startup
