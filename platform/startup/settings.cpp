#include "startup/settings.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <string_view>
#include <cmath>
#include <cstdlib>

namespace platform::startup {

namespace {

// Setting a variable to the empty string thus restores the default rather than raising an error.
// The text is copied, since the pointer from getenv may not outlive a later change of the
// environment.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

// A folder the desktop names, when it names it absolutely.
std::optional<std::string> absolute_env(const char* name) {
    std::optional<std::string> v = env(name);
    if (v && (*v)[0] != '/') return std::nullopt;
    return v;
}

// A scale the desktop says in a variable of its own ("2", "1.5"): its whole
// part, for a scale of at least 1.
std::optional<int> desktop_scale() {
    for (const char* variable : {"GDK_SCALE", "QT_SCALE_FACTOR"})
        if (auto v = env(variable)) {
            // atof gives 0 for text that is no number, so such a value fails the test below and
            // the next variable gets its turn, as it does after "0.5".
            double s = std::atof(v->c_str());
            if (s >= 1) return static_cast<int>(std::floor(s));
        }
    return std::nullopt;
}

// The folder for temporary files that the system names, when it is a
// folder's absolute name.
std::filesystem::path temp_dir() {
    // A relative name is passed over, because it would mean another folder in each working
    // directory. env never gives an empty text, so the first character exists.
    if (auto tmp = env("TMPDIR"); tmp && (*tmp)[0] == '/') return *tmp;
    return "/tmp";
}

}  // namespace

std::optional<Size> parse_screen(const std::string& text) {
    std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    int w = 0, h = 0;
    auto [p1, e1] = std::from_chars(text.data(), text.data() + x, w);
    auto [p2, e2] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    // Both numbers must use up their whole side: "640x480x2" stops at the second x and is refused,
    // and so is "640x", whose height has no digits.
    if (e1 != std::errc() || p1 != text.data() + x || e2 != std::errc() || p2 != text.data() + text.size())
        return std::nullopt;
    // from_chars takes a minus sign for an int, so the lower bounds are what refuse "-640x480".
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return std::nullopt;
    return Size{w, h};
}

std::optional<unsigned long> parse_window_id(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    int base = 10;
    // from_chars does not skip a 0x prefix, so it is stepped over here. A bare "0x" stays decimal
    // and fails at the x; a leading 0 alone does not mean octal.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    unsigned long id = 0;
    auto [p, e] = std::from_chars(begin, end, id, base);
    // X resource ids have 29 bits.
    if (e != std::errc() || p != end || id == 0 || id > 0x1FFFFFFF) return std::nullopt;
    return id;
}

bool read_settings(Settings& out, std::string& error) {
    if (auto b = env("ZEMBRAST_BACKEND")) {
        if (*b == "x11") out.backend = Settings::BackendKind::X11;
        else if (*b == "wayland") out.backend = Settings::BackendKind::Wayland;
        else if (*b == "headless") out.backend = Settings::BackendKind::Headless;
        else {
            error = "ZEMBRAST_BACKEND is \"" + *b + "\"; it takes wayland, x11 or headless";
            return false;
        }
    }
    // A folder named relative to the current one would be another folder for
    // each run started elsewhere: the settings dialog and the saver would use
    // different files.  A relative XDG_CONFIG_HOME or HOME is no folder (as
    // the desktop's rule for them has it); a relative ZEMBRAST_WINDIR, set
    // for this program alone, is a mistake to say rather than to pass over
    // for another file.
    if (auto dir = env("ZEMBRAST_WINDIR")) {
        if ((*dir)[0] != '/') {
            error = "ZEMBRAST_WINDIR is \"" + *dir + "\"; it takes an absolute path";
            return false;
        }
        out.windows_dir = *dir;
    } else if (auto config = absolute_env("XDG_CONFIG_HOME")) {
        out.windows_dir = std::filesystem::path(*config) / "zembrast";
    } else if (auto home = absolute_env("HOME")) {
        out.windows_dir = std::filesystem::path(*home) / ".config" / "zembrast";
    } else {
        error = "no Windows directory: set ZEMBRAST_WINDIR or HOME to an absolute path";
        return false;
    }
    if (auto runtime = env("XDG_RUNTIME_DIR"))
        out.lock_dir = std::filesystem::path(*runtime) / "zembrast";
    else
        out.lock_dir = temp_dir() / ("zembrast-" + std::to_string(::getuid()));
    if (auto screen = env("ZEMBRAST_SCREEN")) {
        out.screen = parse_screen(*screen);
        if (!out.screen) {
            error = "ZEMBRAST_SCREEN is \"" + *screen + "\"; it takes a size such as 640x480";
            return false;
        }
    }
    out.script = env("ZEMBRAST_SCRIPT");
    if (auto scale = env("ZEMBRAST_SCALE")) {
        if (*scale == "1" || *scale == "2" || *scale == "3") out.scale = (*scale)[0] - '0';
        else if (*scale != "auto") {
            error = "ZEMBRAST_SCALE is \"" + *scale + "\"; it takes 1, 2, 3 or auto";
            return false;
        }
    }
    out.trace = env("ZEMBRAST_TRACE");
    if (auto level = env("ZEMBRAST_TRACE_LEVEL")) {
        if (*level != "calls" && *level != "route") {
            error = "ZEMBRAST_TRACE_LEVEL is \"" + *level + "\"; it takes calls or route";
            return false;
        }
        // A level without a file would trace nothing, unseen.
        if (!out.trace) {
            error = "ZEMBRAST_TRACE_LEVEL is set without ZEMBRAST_TRACE, the file the trace goes to";
            return false;
        }
        out.trace_route = *level == "route";
    }
    out.host_window = env("XSCREENSAVER_WINDOW");
    out.font_dir = env("ZEMBRAST_FONT_DIR").value_or("");
    if (auto detach = env("ZEMBRAST_DETACH")) {
        if (*detach != "0" && *detach != "1") {
            error = "ZEMBRAST_DETACH is \"" + *detach + "\"; it takes 0 or 1";
            return false;
        }
        out.detach = *detach == "1";
    }
    out.x11_display = env("DISPLAY").value_or("");
    out.wayland_display = env("WAYLAND_DISPLAY").value_or("");
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (auto locale = env(name)) {
            out.locale = *locale;
            break;
        }
    out.desktop_scale = desktop_scale();
    return true;
}

}  // namespace platform::startup
