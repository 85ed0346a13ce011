// The saver's window on the X11 backend, for the benchmarks that run it: on
// the X display the environment names (DISPLAY); sound through SDL's dummy
// driver.
#pragma once

#include "display_options.h"
#include "saver/skeleton/scrnsave.h"
#include "saver/zembrast/zembrast.h"
#include "session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

// The session with the saver's window made (AppInit), or none with the
// reason; control.ini holds the settings given.
inline std::unique_ptr<platform::Session> saver_on_display(platform::DisplayMode mode, platform::Size screen,
                                                           const std::string& ini, std::string& why) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zembrast-bench";
    std::filesystem::create_directories(dir / "windows");
    std::ofstream(dir / "windows" / "control.ini") << ini;
    auto backend = platform::x11::make_backend(display_options(mode, screen), why);
    if (!backend) return nullptr;
    auto session = std::make_unique<platform::Session>(std::move(backend), platform::application_image(),
                                                       platform::SessionOptions{dir / "windows", dir / "locks", {}, {}});
    hMainInstance = session->task.instance();
    LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
    if (!AppInit(hMainInstance, NULL, SW_SHOWNORMAL, (LPSTR) "/s")) {
        why = "no saver window";
        return nullptr;
    }
    return session;
}

}  // namespace bench
