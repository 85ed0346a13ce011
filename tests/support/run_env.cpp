#include "support/run_env.h"

#include "support/fonts.h"

namespace testsupport {

std::map<std::string, std::string> run_environment(const std::filesystem::path& dir, const std::string& x_display) {
    bool headless = x_display.empty();
    return {{"ZEMBRAST_BACKEND", headless ? "headless" : "x11"},
            {"ZEMBRAST_WINDIR", (dir / "windows").string()},
            {"XDG_RUNTIME_DIR", dir.string()},
            {"ZEMBRAST_SCRIPT", ""},
            {"ZEMBRAST_TRACE", ""},
            {"ZEMBRAST_TRACE_LEVEL", ""},
            {"ZEMBRAST_SCREEN", ""},
            // One platform pixel a pixel, whatever the desktop's scale.
            {"ZEMBRAST_SCALE", "1"},
            {"GDK_SCALE", ""},
            {"QT_SCALE_FACTOR", ""},
            {"ZEMBRAST_FONT_DIR", pinned_font_dir()},
            {"XSCREENSAVER_WINDOW", ""},
            {"DISPLAY", x_display},
            {"WAYLAND_DISPLAY", ""},
            {"SDL_AUDIODRIVER", "dummy"}};
}

}  // namespace testsupport
