// The Wayland backend: the platform's screen on the outputs of a Wayland
// compositor, in shared-memory buffers the platform draws in software, with
// the compositor's keyboard (xkbcommon) and pointer, and a real lock where
// the compositor offers one (backends/wayland/panel.h has the modes).
#pragma once

#include "backends/backend.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::wayland {

struct Options {
    DisplayMode mode = DisplayMode::Windowed;  // Windowed or Fullscreen
    Size windowed_screen{640, 480};
    int scale = 0;           // output pixels a platform pixel, or 0 for the first output's own
    bool must_lock = false;  // a saver that does not run without its lock
    std::string display;     // WAYLAND_DISPLAY
    std::string locale;      // names the compose table of the keyboard
    // Told once, when the screen is first up (and locked, for a saver that
    // must lock).
    std::function<void()> shown;
};

// None, with a one-line reason, when there is no compositor to show on or
// (for a saver that must lock) no lock to be had.
std::unique_ptr<Backend> make_backend(const Options& options, std::string& error);

}  // namespace platform::wayland
