// The backend a run is shown on, chosen from the settings and the kind of
// run: the one choice that differs between the native and the web build.
#pragma once

#include "backends/backend.h"
#include "startup/run_kind.h"
#include "startup/settings.h"

#include <functional>
#include <memory>

namespace platform::startup {

// None, with the reason said on stderr and `status` set, where the run
// cannot be shown.  `shown` is told once the screen is first up (and
// locked, for a saver that must lock), by a backend that shows one.
std::unique_ptr<Backend> make_backend(const Settings& settings, const RunKind& kind, int& status,
                                      std::function<void()> shown = nullptr);

// Whether the run is shown on a Wayland compositor (else on an X display,
// or headless).
bool uses_wayland(const Settings& settings, const RunKind& kind);

// The headless backend of the settings (ZEMBRAST_SCREEN, ZEMBRAST_SCRIPT),
// in both builds; none, as above, for a script that cannot be read.
std::unique_ptr<Backend> make_headless(const Settings& settings, int& status);

}  // namespace platform::startup
