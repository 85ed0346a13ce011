#include "startup/run_kind.h"

#include "kernel/ansi.h"
#include "profile/inifile.h"
#include "profile/store.h"

namespace platform::startup {

namespace {

bool is_saver_switch(const std::string& word) {
    for (const char* s : {"/s", "-s", "s"})
        if (ansi::equal_nocase(word.c_str(), s)) return true;
    return false;
}

// The whole command line must be the switch: "/s" makes a saver run, "/s x" does not. A null
// description counts as empty, so it makes none.
bool is_saver_run(const ModuleImage& image, const std::string& command_line) {
    std::string description = image.description ? image.description : "";
    return description.rfind("SCRNSAVE :", 0) == 0 && is_saver_switch(command_line);
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
}

// A saver's settings are in its own section of the text of control.ini.
bool is_protected(const ModuleImage& image, const std::string& profile_text) {
    std::string section = std::string("ScreenSaver.") + (image.name ? image.name : "");
    std::optional<std::string> value = profile::find_value(profile_text, section, "PWProtected");
    return value && profile::read_number(*value) != 0;
}

}  // namespace

std::optional<std::string> module_command_line(const std::vector<std::string>& args,
                                               std::optional<std::string>& window, std::string& error) {
    std::vector<std::string> rest;
    std::optional<std::string> named;
    bool hosts = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--window-id" || a == "-window-id") {
            if (i + 1 == args.size()) {
                error = a + " takes an X window id, such as " + a + " 0x2a00007";
                return std::nullopt;
            }
            // The increment steps over the id, so it does not land in rest.
            named = args[++i];
            hosts = true;
        } else if (a == "-root" || a == "-window") {
            hosts = true;
        } else {
            rest.push_back(a);
        }
    }
    if (!hosts) return joined(args);
    // "-root" alone becomes "/s", while "-window-id 0x2a00007 -s" becomes "-s". With "-root /c"
    // the line goes on unchanged and window stays unset.
    if (rest.empty()) rest = {"/s"};
    if (rest.size() != 1 || !is_saver_switch(rest.front())) return joined(args);
    // Empty after -root or -window, which name no window; run_kind then falls back to
    // settings.host_window.
    window = named;
    return rest.front();
}

std::optional<RunKind> run_kind(const ModuleImage& image, const std::string& command_line, const Settings& settings,
                                const std::optional<std::string>& window_argument, std::string& error) {
    RunKind kind;
    kind.saver = is_saver_run(image, command_line);
    // Headless, a saver neither locks nor is lent a window: the script is
    // all its input.
    if (!kind.saver || settings.backend == Settings::BackendKind::Headless) return kind;
    const std::optional<std::string>& window = window_argument ? window_argument : settings.host_window;
    if (window) {
        kind.host_window = parse_window_id(*window);
        if (window_argument) kind.host_window_source = "--window-id";
        if (!kind.host_window) {
            error = std::string(window_argument ? "--window-id" : "XSCREENSAVER_WINDOW") + " is \"" + *window +
                    "\"; it takes an X window id such as 0x2a00007";
            return std::nullopt;
        }
    }
    kind.profile = settings.windows_dir / "control.ini";
    std::optional<profile::Failure> failed = profile::read_file(kind.profile, kind.profile_text);
    // No control.ini is a saver of the defaults, unprotected; one that is
    // there but cannot be read may hold a password the user counts on.  The
    // lender locks a hosted run itself: it runs unprotected all the same.
    if (failed && failed->reason != profile::Failure::Reason::Missing && !kind.hosted()) {
        error = "a saver that cannot know whether it is password-protected does not run: " + profile::describe(*failed);
        return std::nullopt;
    }
    if (!failed) kind.protected_saver = is_protected(image, kind.profile_text);
    if (!kind.protected_saver) kind.profile_text.clear();
    return kind;
}

}  // namespace platform::startup
