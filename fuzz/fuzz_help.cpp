// The help viewer over a fuzzed help file: a topic asked for by a fuzzed
// context, then the keys, clicks, drags and wheel turns of a fuzzed script
// on it, until the script runs out.  Any text is shown or refused without a
// fault.
#include "backends/headless/headless.h"
#include "fuzz_input.h"
#include "session.h"

#include <windows.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr DWORD kLongest = 20000;

std::filesystem::path windows_dir() {
    static const std::filesystem::path dir = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "zembrast-fuzz-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        return std::filesystem::path(templ);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Parts parts(data, size);
    std::string context_text = parts.next();
    std::string help = parts.next();
    std::string script = parts.rest();

    platform::Size screen{640, 480};
    std::deque<platform::headless::ScriptEvent> events;
    platform::headless::ScriptError error;
    if (!platform::headless::parse_script(script, screen, events, error)) return 0;
    for (auto& e : events) {
        if (e.time > kLongest) return 0;
        e.snapshot = false;
    }
    {
        std::ofstream out(windows_dir() / "zembrast.hlp", std::ios::binary | std::ios::trunc);
        out << help;
    }
    DWORD context = 0;
    std::from_chars(context_text.data(), context_text.data() + context_text.size(), context);

    platform::Session session(std::make_unique<platform::headless::HeadlessBackend>(screen, std::move(events)),
                              platform::application_image(), {windows_dir(), windows_dir() / "locks", {}, {}});
    try {
        if (WinHelp(NULL, "zembrast.hlp", context ? HELP_CONTEXT : HELP_INDEX, context)) {
            MSG msg;
            while (GetMessage(&msg, NULL, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    } catch (const platform::RunStopped&) {
    }
    return 0;
}
