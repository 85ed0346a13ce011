// The help viewer over a fuzzed help file: a topic asked for by a fuzzed
// context, then the keys, clicks, drags and wheel turns of a fuzzed script
// on it, until the script runs out.  Any text is shown or refused without a
// fault.
#include "backends/headless/headless.h"
#include "fuzz_input.h"
#include "harness.h"
#include "session.h"

#include <windows.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Parts parts(data, size);
    std::string context_text = parts.next();
    std::string help = parts.next();
    std::string script = parts.rest();

    platform::Size screen{640, 480};
    std::deque<platform::headless::ScriptEvent> events;
    if (!fuzz::script_of(script, screen, events)) return 0;
    fuzz::write_file(fuzz::windows_dir() / "zembrast.hlp", help);
    DWORD context = 0;
    std::from_chars(context_text.data(), context_text.data() + context_text.size(), context);

    platform::Session session(std::make_unique<platform::headless::HeadlessBackend>(screen, std::move(events)),
                              platform::application_image(), {fuzz::windows_dir(), fuzz::windows_dir() / "locks", {}, {}});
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
