#include "support/xsaver.h"

#include "support/run_env.h"
#include "support/scenario.h"

#include <signal.h>

#include <cstdio>
#include <thread>

namespace testsupport {

bool eventually(const std::function<bool()>& condition) {
    // The steady clock is not moved by changes of the system time. The deadline is checked between
    // calls, so a slow condition can overrun it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void XSaverTest::SetUp() {
    std::string why_not;
    x_ = StartServer(why_not);
    if (!x_) GTEST_SKIP() << why_not;
    // The skip returns from SetUp at the first program missing, and the test body does not run.
    for (const char* p : {"xdotool", "import", "xwininfo"})
        if (!find_program(p)) GTEST_SKIP() << p << " is not installed: the tests on an X server skip";
}

std::unique_ptr<XServer> XSaverTest::StartServer(std::string& why_not) { return XServer::xvfb(1280, 720, why_not); }

ProcessOptions XSaverTest::Options() {
    ProcessOptions o;
    o.env = run_environment(tmp_.path(), x_->display());
    o.env["ZEMBRAST_TRACE"] = trace_;
    o.env["ZEMBRAST_TRACE_LEVEL"] = trace_level_;
    o.env["ZEMBRAST_SCALE"] = scale_;
    for (const auto& [name, value] : env_) o.env[name] = value;
    o.timeout = std::chrono::seconds(20);
    return o;
}

std::string XSaverTest::SettingsWindow() {
    std::string id;
    eventually([&] {
        ProcessResult r = x_->client({"xdotool", "search", "--onlyvisible", "--name", "^Zembrast$"});
        id = r.out.substr(0, r.out.find('\n'));
        return !id.empty();
    });
    return id;
}

bool XSaverTest::Grabbed() {
    return x_->client({X_WINDOW, "--probe"}).out.find("keyboard AlreadyGrabbed pointer AlreadyGrabbed") == 0;
}

bool XSaverTest::PointerHidden() {
    return x_->client({X_WINDOW, "--probe"}).out.find(" cursor hidden") != std::string::npos;
}

std::unique_ptr<Child> XSaverTest::StartSaver() {
    auto saver = std::make_unique<Child>(std::vector<std::string>{zembrast_binary(), "/s"}, Options());
    // A saver that has ended stops the wait early but still counts as a failure. The failure is
    // not fatal, so the caller gets the child either way.
    if (!eventually([&] { return Grabbed() || !saver->running(); }) || !saver->running())
        ADD_FAILURE() << "the saver did not take its lock";
    return saver;
}

void XSaverTest::Xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = x_->client(argv);
    // A failed assertion leaves only this function; the caller goes on, with the test marked as
    // failed.
    ASSERT_EQ(r.status, 0) << r.err;
}

void XSaverTest::TypeAWrongPassword(const std::string& text, int prompt) {
    Xdo({"key", "space"});
    // Keys typed before the prompt is up would miss it. The trace adds up over the run, so the
    // second prompt is awaited as the second such line.
    ASSERT_TRUE(TraceHas("EnableMenuItem", prompt)) << "no prompt";
    Xdo({"type", "--delay", "20", text});
    Xdo({"key", "Return"});
    // Each refused password ends two dialogs, so after prompt 2 the trace must hold 2 * 2 = 4
    // matches.
    Xdo({"key", "Return"});
    // The notice and the prompt it refused, both ended.
    ASSERT_TRUE(TraceHas("DialogBox", 2 * prompt)) << "no notice of the wrong password";
}

bool XSaverTest::PointerKeptLeftOf(int limit, int x, int y) {
    Xdo({"mousemove", std::to_string(x), std::to_string(y)});
    return eventually([&] {
        ProcessResult where = x_->client({"xdotool", "getmouselocation"});
        // Stays -1, and so fails the test below, unless the output begins like "x:640".
        int px = -1;
        return std::sscanf(where.out.c_str(), "x:%d", &px) == 1 && px >= 0 && px < limit;
    });
}

bool XSaverTest::TraceHas(const std::string& text, int times) {
    return eventually([&] {
        std::string t = read_file(trace_);
        int n = 0;
        // Counts the text anywhere in a line; more matches than asked for also pass.
        for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
        return n >= times;
    });
}

Image XSaverTest::Shot(const std::string& window) {
    std::string file = (tmp_ / "shot.png").string();
    ProcessResult r = x_->client({"import", "-window", window, file});
    // On failure an empty image is returned, not a shot.png left from an earlier call.
    return r.status == 0 ? read_png(file) : Image{};
}

std::string XSaverTest::OtherClient(const std::vector<std::string>& args) {
    std::filesystem::path ready = tmp_ / "other.id";
    // Those of a client before this one would say this one is up, and
    // report for it.
    std::filesystem::remove(ready);
    std::filesystem::remove(tmp_ / "other.report");
    std::vector<std::string> argv{X_WINDOW};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--ready", ready.string(), "--report", (tmp_ / "other.report").string()});
    other_ = std::make_unique<Child>(argv, Options());
    if (!eventually([&] { return std::filesystem::exists(ready); })) return "";
    std::string id = read_file(ready);
    // Keeps the first line, or the whole text when it has no newline.
    return id.substr(0, id.find('\n'));
}

std::string XSaverTest::OtherReport() {
    other_->kill(SIGTERM);
    // The report is read after the client has ended, or after five seconds at the latest.
    other_->wait_for(std::chrono::seconds(5));
    return read_file(tmp_ / "other.report");
}

}  // namespace testsupport
