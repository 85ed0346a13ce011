#include "backends/headless/headless.h"
#include "base/say.h"
#include "startup/make_backend.h"

#include <filesystem>
#include <fstream>

namespace platform::startup {

namespace {

// No sensible script comes near this; /dev/zero would never end.
constexpr std::size_t kMaxScript = 16 << 20;

// The script's text, read to its end or to the limit; a pipe will do.
bool read_script(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path, ec)) {
        error = "cannot read the script " + path;
        return false;
    }
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxScript) {
            error = "the script " + path + " is longer than 16 MB: no script is";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read the script " + path;
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Backend> make_headless(const Settings& settings, int& status) {
    Size screen = settings.screen.value_or(Size{640, 480});
    std::deque<headless::ScriptEvent> script;
    if (settings.script) {
        std::string text, why;
        if (!read_script(*settings.script, text, why)) {
            say(why);
            status = 2;
            return nullptr;
        }
        headless::ScriptError error;
        if (!headless::parse_script(text, screen, script, error)) {
            say(*settings.script + ":" + std::to_string(error.line) + ": " + error.message);
            status = 2;
            return nullptr;
        }
    }
    // SIGTERM and SIGINT end a headless run as they end one on a display.
    return std::make_unique<headless::HeadlessBackend>(screen, std::move(script), headless::Termination::Caught);
}

}  // namespace platform::startup
