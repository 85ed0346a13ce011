// The headless script and the settings that come as text: the screen size
// and the host window's id.  Any input is a script or a refusal with a line.
#include "backends/headless/script.h"
#include "fuzz_input.h"
#include "startup/settings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Parts parts(data, size);
    std::string screen_text = parts.next();
    std::string script = parts.rest();
    std::optional<platform::Size> screen = platform::startup::parse_screen(screen_text);
    if (screen && (screen->cx < 1 || screen->cy < 1 || screen->cx > 16384 || screen->cy > 16384)) std::abort();
    (void)platform::startup::parse_window_id(screen_text);
    std::deque<platform::headless::ScriptEvent> events;
    platform::headless::ScriptError error;
    bool ok = platform::headless::parse_script(script, screen.value_or(platform::Size{640, 480}), events, error);
    if (!ok && error.line < 1) std::abort();
    DWORD last = 0;
    for (const auto& e : events) {
        if (e.time < last) std::abort();
        last = e.time;
    }
    return 0;
}
