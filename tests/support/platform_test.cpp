/*
 * Runs the platform in the test process and reads back what it traced. Start turns the script into
 * events for a headless backend and passes it to StartWith, which opens the trace and then builds
 * the session. RunWinMain needs that session, and TraceLines and Calls read the trace file in the
 * test's own folder.
 */
#include "support/platform_test.h"

#include "backends/headless/headless.h"
#include "support/fonts.h"
#include "support/trace_file.h"
#include "trace/trace.h"

#include <cstdlib>
#include <sstream>

namespace testsupport {

void PlatformTest::Start(const std::string& script, platform::Size screen) {
    std::deque<platform::headless::ScriptEvent> events;
    platform::headless::ScriptError error;
    // A failed ASSERT returns from this method only, so a bad script leaves no session behind.
    ASSERT_TRUE(platform::headless::parse_script(script, screen, events, error))
        << "script line " << error.line << ": " << error.message;
    StartWith(std::make_unique<platform::headless::HeadlessBackend>(screen, std::move(events)));
}

void PlatformTest::StartWith(std::unique_ptr<platform::Backend> backend) {
    std::string trace_error;
    ASSERT_TRUE(platform::trace::open((tmp / "trace.txt").string(), trace_error)) << trace_error;
    session = std::make_unique<platform::Session>(std::move(backend), platform::application_image(),
                                                  platform::SessionOptions{tmp / "windows", tmp / "locks", pinned_font_dir(), {}});
}

void PlatformTest::TearDown() {
    // The session goes before the trace closes, so that the trace is open for the session's whole
    // life.
    session.reset();
    platform::trace::close();
}

int PlatformTest::RunWinMain(const char* command_line) {
    // WinMain takes a writable char pointer, so it gets a copy of the command line.
    std::string line = command_line;
    try {
        // Only the low eight bits are kept, as in a process's exit status: -1 comes back as 255.
        return WinMain(session->task.instance(), session->task.previous_instance(), line.data(), SW_SHOWNORMAL) & 0xFF;
    } catch (const platform::RunStopped& stop) {
        return stop.status;
    }
}

std::vector<std::string> PlatformTest::TraceLines() const { return trace_lines(tmp / "trace.txt"); }

std::vector<std::string> PlatformTest::Calls(const std::string& function) const {
    return trace_calls(tmp / "trace.txt", function);
}

::testing::AssertionResult SameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::ostringstream o;
    o << "expected " << expected.size() << " lines, got " << actual.size() << "\n";
    // Runs to the longer list's end; the shorter one shows "(none)" there.
    std::size_t n = std::max(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string e = i < expected.size() ? expected[i] : "(none)";
        const std::string a = i < actual.size() ? actual[i] : "(none)";
        o << (e == a ? "   " : " ! ") << "expected: " << e << "\n" << (e == a ? "   " : " ! ") << "actual:   " << a << "\n";
    }
    return ::testing::AssertionFailure() << o.str();
}

}  // namespace testsupport
