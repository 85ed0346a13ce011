// The Wayland backend's mode for a saver drawn for its lock's holder
// (sway's overlay lock, platform/holder): no connection to the compositor;
// its pictures go to the holder in shared memory, its input comes from it.
#pragma once

#include "backends/core/options.h"

#include <memory>
#include <string>

namespace platform::wayland {

// None, with a one-line reason, when the holder does not answer.
std::unique_ptr<Backend> held_surface(const DisplayOptions& options, std::string& error);

}  // namespace platform::wayland
