// The display the benchmarks run on: the X display the environment names
// (Xvfb of 1920 x 1080 or more, say: xvfb-run -s "-screen 0 1920x1080x24").
#pragma once

#include "backends/x11/x11.h"
#include "startup/settings.h"

#include <string>

namespace bench {

// The backend's options for the mode, on the display of the environment's
// settings.
inline platform::DisplayOptions display_options(platform::DisplayMode mode, platform::Size screen) {
    platform::DisplayOptions options;
    options.mode = mode;
    options.windowed_screen = screen;
    options.scale = 1;
    platform::startup::Settings settings;
    std::string error;
    if (platform::startup::read_settings(settings, error)) {
        options.x11_display = settings.x11_display;
        options.locale = settings.locale;
    }
    return options;
}

}  // namespace bench
