// The display the benchmarks run on: the one the environment names
// (DISPLAY: Xvfb, say), or SDL's in-memory display without one.
#pragma once

#include "backends/sdl/sdl.h"
#include "startup/settings.h"

#include <string>

namespace bench {

// The backend's options for the mode, with the display of the environment's
// settings; SDL's in-memory display where they name none.
inline platform::sdl::Options display_options(platform::DisplayMode mode, platform::Size screen) {
    platform::sdl::Options options;
    options.mode = mode;
    options.windowed_screen = screen;
    platform::startup::Settings settings;
    std::string error;
    if (platform::startup::read_settings(settings, error)) {
        options.x11_display = settings.x11_display;
        options.wayland_display = settings.wayland_display;
        options.video_driver = settings.video_driver;
    }
    if (options.x11_display.empty() && options.wayland_display.empty()) options.video_driver = "dummy";
    return options;
}

}  // namespace bench
