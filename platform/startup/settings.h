// The platform's settings for a run, from the environment: platform
// settings never travel on the module's command line.
//
//   ZEMBRAST_BACKEND  sdl (default) or headless
//   ZEMBRAST_WINDIR   the Windows directory; $XDG_CONFIG_HOME/zembrast,
//                     else ~/.config/zembrast
//   ZEMBRAST_SCREEN   WxH of a headless screen or of the windowed desktop
//   ZEMBRAST_SCRIPT   input script of a headless run
//   ZEMBRAST_TRACE    file that receives the trace
#pragma once

#include "base/geometry.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform::startup {

struct Settings {
    enum class BackendKind { Sdl, Headless } backend = BackendKind::Sdl;
    std::filesystem::path windows_dir;
    std::filesystem::path lock_dir;
    std::optional<Size> screen;
    std::optional<std::string> script;
    std::optional<std::string> trace;
};

// False with a one-line reason when a setting is not usable.
bool read_settings(Settings& out, std::string& error);

// "WxH", each from 1 to 16384.
std::optional<Size> parse_screen(const std::string& text);

}  // namespace platform::startup
