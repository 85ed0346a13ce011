#include "startup/run_kind.h"

#include "kernel/ansi.h"
#include "profile/inifile.h"
#include "profile/store.h"

namespace platform::startup {

namespace {

bool is_saver_run(const ModuleImage& image, const std::string& command_line) {
    std::string description = image.description ? image.description : "";
    if (description.rfind("SCRNSAVE :", 0) != 0) return false;
    for (const char* s : {"/s", "-s", "s"})
        if (ansi::equal_nocase(command_line.c_str(), s)) return true;
    return false;
}

// A saver's settings are in its own section of the text of control.ini.
bool is_protected(const ModuleImage& image, const std::string& profile_text) {
    std::string section = std::string("ScreenSaver.") + (image.name ? image.name : "");
    std::optional<std::string> value = profile::find_value(profile_text, section, "PWProtected");
    return value && profile::read_number(*value) != 0;
}

}  // namespace

std::optional<RunKind> run_kind(const ModuleImage& image, const std::string& command_line, const Settings& settings,
                                std::string& error) {
    RunKind kind;
    kind.saver = is_saver_run(image, command_line);
    // Headless, a saver neither locks nor is lent a window: the script is
    // all its input.
    if (!kind.saver || settings.backend == Settings::BackendKind::Headless) return kind;
    kind.profile = settings.windows_dir / "control.ini";
    if (!profile::read_file(kind.profile, kind.profile_text)) kind.protected_saver = is_protected(image, kind.profile_text);
    if (!kind.protected_saver) kind.profile_text.clear();
    if (settings.host_window) {
        kind.host_window = parse_window_id(*settings.host_window);
        if (!kind.host_window) {
            error = "XSCREENSAVER_WINDOW is \"" + *settings.host_window + "\"; it takes an X window id such as 0x2a00007";
            return std::nullopt;
        }
    }
    return kind;
}

}  // namespace platform::startup
