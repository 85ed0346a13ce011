// The Wayland backend: the platform's screen on the outputs of a Wayland
// compositor, in shared-memory buffers the platform draws in software, with
// the compositor's keyboard (xkbcommon) and pointer, and a real lock where
// the compositor offers one (backends/wayland/panel.h has the modes).
#pragma once

#include "backends/core/options.h"

#include <memory>
#include <string>

namespace platform::wayland {

// None, with a one-line reason, when there is no compositor to show on or
// (for a saver that must lock) no lock to be had.
std::unique_ptr<Backend> make_backend(const DisplayOptions& options, std::string& error);

// Whether a protected saver's lock on the compositor would be the overlay
// lock (the layer shell and the input inhibitor, and no ext-session-lock-v1),
// which goes with its client: such a lock is held by a holder of its own.
// False where no compositor answers (the saver says why itself).
bool lock_goes_with_client(const std::string& display);

}  // namespace platform::wayland
