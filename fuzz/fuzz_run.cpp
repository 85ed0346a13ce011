// The whole program from its command line to its end, on the headless
// backend: a fuzzed control.ini and help file, then the keys, clicks, drags,
// wheel turns and typing of a fuzzed script.  Whatever comes, the run ends
// (at the latest when the script runs out) without a fault, and control.ini
// is left a file the profile can read.  Each run starts with the module's
// statics fresh, as a new instance of it would.
#include "backends/headless/headless.h"
#include "fuzz_input.h"
#include "harness.h"
#include "module_segment_reset.h"
#include "profile/store.h"
#include "session.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace {

const char* const kCommandLines[] = {"/s", "/c", "/a", "", "-c", "s", "/c:1234", "/a /s", "/x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Parts parts(data, size);
    std::string how = parts.next();
    std::string ini = parts.next();
    std::string help = parts.next();
    std::string script = parts.rest();

    platform::Size screen{640, 480};
    std::deque<platform::headless::ScriptEvent> events;
    if (!fuzz::script_of(script, screen, events)) return 0;
    std::filesystem::remove_all(fuzz::windows_dir());
    std::filesystem::create_directories(fuzz::windows_dir());
    fuzz::write_file(fuzz::windows_dir() / "control.ini", ini);
    fuzz::write_file(fuzz::windows_dir() / "zembrast.hlp", help);

    // The first byte picks a command line, or the part is one itself.
    std::string line = how.size() == 1 ? kCommandLines[static_cast<unsigned char>(how[0]) % std::size(kCommandLines)]
                                       : fuzz::c_text(how);
    fuzz::fresh_module_data();
    {
        platform::Session session(std::make_unique<platform::headless::HeadlessBackend>(screen, std::move(events)),
                                  platform::application_image(), {fuzz::windows_dir(), fuzz::windows_dir() / "locks", {}, {}});
        try {
            (void)WinMain(session.task.instance(), session.task.previous_instance(), line.data(), SW_SHOWNORMAL);
        } catch (const platform::RunStopped&) {
        }
    }
    std::string after;
    if (std::filesystem::exists(fuzz::windows_dir() / "control.ini") &&
        platform::profile::read_file(fuzz::windows_dir() / "control.ini", after))
        std::abort();  // the run left control.ini unreadable
    return 0;
}
