// The saver on a real X display (Xvfb) through the SDL backend: the full
// screen window, real key presses and pointer movements (XTest through
// xdotool), a screenshot, a second instance, and the signals that a host
// sends to stop a saver.
#include "support/passwords.h"
#include "support/scenario.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

using namespace testsupport;

namespace {

class SdlSaver : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why_not;
        x_ = Xvfb::start(1920, 1080, why_not);
        if (!x_) GTEST_SKIP() << why_not;
        if (!find_program("xdotool")) GTEST_SKIP() << "xdotool is not installed: the tests of the SDL backend skip";
    }

    // Whether the trace comes to hold the text so many times, within ten seconds.
    bool TraceHas(const std::string& text, int times) {
        for (int i = 0; i < 1000; ++i) {
            std::string t = read_file(trace_);
            int n = 0;
            for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
            if (n >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    ProcessOptions Options() {
        ProcessOptions o;
        o.env = {{"DISPLAY", x_->display()},
                 {"WAYLAND_DISPLAY", ""},
                 {"ZEMBRAST_BACKEND", "sdl"},
                 {"ZEMBRAST_WINDIR", (tmp_ / "windows").string()},
                 {"XDG_RUNTIME_DIR", tmp_.path().string()},
                 {"ZEMBRAST_SCRIPT", ""},
                 {"ZEMBRAST_TRACE", trace_},
                 {"SDL_AUDIODRIVER", "dummy"}};
        return o;
    }

    // Starts zembrast /s and waits for its window to be on the screen.
    std::unique_ptr<Child> StartSaver() {
        auto saver = std::make_unique<Child>(std::vector<std::string>{zembrast_binary(), "/s"}, Options());
        for (int i = 0; i < 500; ++i) {
            ProcessResult r = x_->client({"xdotool", "search", "--name", "^Zembrast$"});
            if (r.status == 0 && !r.out.empty()) {
                window_ = r.out.substr(0, r.out.find('\n'));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));  // mapped and grabbed
                return saver;
            }
            if (!saver->running()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the saver's window did not appear";
        return saver;
    }

    void Xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult r = x_->client(argv);
        ASSERT_EQ(r.status, 0) << r.err;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    std::unique_ptr<Xvfb> x_;
    TempDir tmp_;
    std::string window_;
    std::string trace_;  // none unless a test asks for one
};

constexpr auto kExit = std::chrono::seconds(10);

TEST_F(SdlSaver, TheWindowCoversTheDisplayAndAKeyPressEndsIt) {
    auto saver = StartSaver();
    ProcessResult info = x_->client({"xwininfo", "-id", window_});
    EXPECT_NE(info.out.find("Width: 1920"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Height: 1080"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Absolute upper-left X:  0"), std::string::npos) << info.out;
    Xdo({"key", "a"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

TEST_F(SdlSaver, AMovementOfTwoPixelsLeavesItRunningAndOneOfMoreThanThreeEndsIt) {
    auto saver = StartSaver();
    Xdo({"mousemove", "600", "400"});  // the first movement: recorded
    Xdo({"mousemove", "602", "400"});
    EXPECT_FALSE(saver->wait_for(std::chrono::milliseconds(500)).has_value()) << "ended by two pixels";
    Xdo({"mousemove", "606", "400"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

TEST_F(SdlSaver, AScreenshotIsBlackWhereNothingIsDrawn) {
    // A minute between ticks: the picture does not come in while the test looks.
    write_file(tmp_ / "windows" / "control.ini", "[ScreenSaver.ZEMBRAST]\nSpeed=60000\n");
    auto saver = StartSaver();
    std::string shot = (tmp_ / "shot.png").string();
    ProcessResult grab = x_->client({"import", "-window", "root", shot});
    ASSERT_EQ(grab.status, 0) << grab.err;
    ProcessResult brightest = run_process({*find_program("convert"), shot, "-format", "%[fx:maxima] %w %h", "info:"}, {});
    EXPECT_EQ(brightest.out, "0 1920 1080");
}

TEST_F(SdlSaver, ASecondSaverEndsWithZeroAndLeavesTheFirstAlone) {
    auto first = StartSaver();
    ProcessOptions o = Options();
    o.timeout = kExit;
    ProcessResult second = run_process({zembrast_binary(), "/s"}, o);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(first->running());
    Xdo({"key", "Escape"});
    EXPECT_EQ(first->wait_for(kExit), 0);
}

TEST_F(SdlSaver, AProtectedSaverTakesThePasswordTypedOnTheRealKeyboard) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    write_file(tmp_ / "windows" / "control.ini",
               std::string("[ScreenSaver]\nPassword=") + kStoredXdotool + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    trace_ = (tmp_ / "trace.txt").string();
    auto saver = StartSaver();
    // Each step waits until the saver has made the dialog it brings: the
    // prompt's last step is to grey its Close, the notice shows itself.
    Xdo({"key", "space"});
    ASSERT_TRUE(TraceHas("EnableMenuItem", 1)) << "no prompt";
    Xdo({"type", "--delay", "20", "wrong"});
    Xdo({"key", "Return"});
    ASSERT_TRUE(TraceHas("ShowWindow", 2)) << "no notice";
    Xdo({"key", "Return"});
    ASSERT_TRUE(TraceHas("DialogBox", 2)) << "the prompt did not close";
    EXPECT_TRUE(saver->running()) << "a wrong password ended it";
    Xdo({"key", "space"});
    ASSERT_TRUE(TraceHas("EnableMenuItem", 2)) << "no second prompt";
    Xdo({"type", "--delay", "20", "xdoTool"});
    Xdo({"key", "Return"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

TEST_F(SdlSaver, SigtermAndSigintEndTheRunCleanly) {
    for (int signal : {SIGTERM, SIGINT}) {
        auto saver = StartSaver();
        saver->kill(signal);
        EXPECT_EQ(saver->wait_for(kExit), 0) << "signal " << signal;
    }
}

}  // namespace
