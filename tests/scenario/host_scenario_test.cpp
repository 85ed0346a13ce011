// The saver with the real programs that start it, under Xvfb: the
// xscreensaver daemon, which lends it a window (full screen, or the preview
// of its settings), and xautolock, which runs it as its locker when the
// desktop is idle.  Where a program is not installed the test says so and
// skips.
#include "support/picture.h"
#include "support/run_env.h"
#include "support/scenario.h"
#include "support/xsaver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

using namespace testsupport;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

class HostScenario : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why_not;
        x_ = XServer::xvfb(kWidth, kHeight, why_not);
        if (!x_) GTEST_SKIP() << why_not;
        for (const char* p : {"import", "xdotool"})
            if (!find_program(p)) GTEST_SKIP() << p << " is not installed: the tests with the saver's hosts skip";
    }

    // A screenshot of the window (or of the whole screen).
    Image Shot(const std::string& window = "root") {
        std::string file = (tmp_ / "shot.png").string();
        ProcessResult r = x_->client({"import", "-window", window, file});
        return r.status == 0 ? read_png(file) : Image{};
    }

    // Whether a screenshot shows the picture at one of the places, within the
    // patience (a screenshot may catch a step half presented).
    ::testing::AssertionResult ShowsPictureAtOneOf(const std::vector<Place>& places, const std::string& window = "root") {
        Image last;
        if (eventually([&] {
                last = Shot(window);
                return find_picture(last, places).has_value();
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no screenshot of " << window << " shows the picture where the motion puts it ("
                                             << last.width << " x " << last.height << ")";
    }

    // The environment of a run of zembrast on the server, in the host's
    // window when one is named.
    ProcessOptions Options(const std::string& host_window = "") {
        ProcessOptions o;
        o.env = run_environment(tmp_.path(), x_->display());
        o.env["XSCREENSAVER_WINDOW"] = host_window;
        o.timeout = std::chrono::seconds(10);
        return o;
    }

    std::unique_ptr<XServer> x_;
    TempDir tmp_;
};

// ---------------------------------------------------------------------------
// xscreensaver

// xscreensaver refuses to run savers as root: run as root, the test runs it
// as a throw-away user (support/process.h).
class XscreensaverScenario : public HostScenario {
protected:
    void SetUp() override {
        HostScenario::SetUp();
        if (IsSkipped()) return;
        for (const char* p : {"xscreensaver", "xscreensaver-command"})
            if (!find_program(p)) GTEST_SKIP() << p << " is not installed: the test with xscreensaver skips";
        std::string why_not;
        std::optional<std::string> user = throwaway_user(why_not);
        if (!user) GTEST_SKIP() << why_not;
        user_ = *user;
        // The user's home and a copy of the program it can surely run.
        home_ = tmp_ / "home";
        std::filesystem::create_directories(tmp_ / "bin");
        std::filesystem::copy_file(zembrast_binary(), tmp_ / "bin" / "zembrast");
        write_file(home_ / ".xscreensaver",
                   "mode: one\nselected: 0\nlock: False\ntimeout: 1:00:00\nfade: False\nunfade: False\n"
                   "splash: False\nprograms: zembrast /s\n");
        if (!user_.empty()) {
            ::chmod(tmp_.path().c_str(), 0755);
            for (const auto& e : std::filesystem::recursive_directory_iterator(tmp_.path()))
                EXPECT_EQ(::chown(e.path().c_str(), UserId(), static_cast<gid_t>(-1)), 0) << e.path();
            EXPECT_EQ(::chown(tmp_.path().c_str(), UserId(), static_cast<gid_t>(-1)), 0);
        }
    }

    void TearDown() override {
        if (daemon_) {
            daemon_->kill(SIGTERM);
            daemon_->wait_for(std::chrono::seconds(5));
        }
    }

    uid_t UserId() {
        ProcessResult r = run_process({"/usr/bin/id", "-u", user_}, {});
        return static_cast<uid_t>(std::stoul(r.out));
    }

    // The command as the user, with only the environment a desktop gives.
    std::vector<std::string> AsUser(const std::vector<std::string>& argv) {
        std::vector<std::string> out;
        if (!user_.empty()) out = {*find_program("runuser"), "-u", user_, "--"};
        out.insert(out.end(), {"/usr/bin/env", "-i", "DISPLAY=" + x_->display(), "HOME=" + home_.string(),
                               "PATH=" + (tmp_ / "bin").string() + ":/usr/bin:/bin",
                               "ZEMBRAST_WINDIR=" + (home_ / "windows").string(), "SDL_AUDIODRIVER=dummy"});
        out.insert(out.end(), argv.begin(), argv.end());
        return out;
    }

    ProcessResult Command(const std::string& what) {
        ProcessOptions o;
        o.timeout = std::chrono::seconds(10);
        return run_process(AsUser({*find_program("xscreensaver-command"), what}), o);
    }

    bool SaverRuns() {
        return run_process({*find_program("pgrep"), "-f", (tmp_ / "bin" / "zembrast").string()}, {}).status == 0;
    }

    std::string user_;
    std::filesystem::path home_;
    std::unique_ptr<Child> daemon_;
};

TEST_F(XscreensaverScenario, ActivatedItShowsTheEmblemInItsWindowAndDeactivatedNoSaverIsLeft) {
    daemon_ = std::make_unique<Child>(
        AsUser({*find_program("xscreensaver"), "--no-splash", "--log", (home_ / "log").string()}), ProcessOptions{});
    ASSERT_TRUE(eventually([&] { return Command("-time").status == 0; })) << "the xscreensaver daemon did not come up";
    ProcessResult activate = Command("-activate");
    ASSERT_EQ(activate.status, 0) << activate.err;
    EXPECT_TRUE(ShowsPictureAtOneOf(default_motion(kWidth, kHeight))) << read_file(home_ / "log");
    // Drawn in xscreensaver's window: the saver made none of its own.
    ProcessResult own = x_->client({"xdotool", "search", "--name", "^Zembrast$"});
    EXPECT_TRUE(own.out.empty()) << "the saver opened a window of its own: " << own.out;
    ProcessResult deactivate = Command("-deactivate");
    ASSERT_EQ(deactivate.status, 0) << deactivate.err;
    EXPECT_TRUE(eventually([&] { return !SaverRuns(); })) << "a saver runs on after xscreensaver stopped it";
}

// ---------------------------------------------------------------------------
// A window lent by a host: xscreensaver's preview

class LentWindow : public HostScenario {
protected:
    // A window of another client's, of the size, at the place; its id.
    std::string MakeWindow(const std::string& size, const std::string& at = "0,0") {
        std::filesystem::path ready = tmp_ / "window.id";
        std::filesystem::remove(ready);
        window_ = std::make_unique<Child>(
            std::vector<std::string>{X_WINDOW, size, "--at", at, "--colour", "808080", "--ready", ready.string()},
            Options());
        if (!eventually([&] { return std::filesystem::exists(ready); })) return "";
        std::string id = read_file(ready);
        return id.substr(0, id.find('\n'));
    }

    std::unique_ptr<Child> window_;
};

TEST_F(LentWindow, TheSaverDrawsInTheWindowAtItsSizeFollowsItsSizeAndEndsOnSigterm) {
    std::string id = MakeWindow("320x240");
    ASSERT_FALSE(id.empty()) << "the window did not appear";
    Child saver({zembrast_binary(), "/s"}, Options(id));
    EXPECT_TRUE(ShowsPictureAtOneOf(default_motion(320, 240), id));
    // No input of its own: the pointer moved over it changes nothing.
    x_->client({"xdotool", "mousemove", "100", "100", "mousemove", "200", "150"});
    EXPECT_TRUE(saver.running()) << "the saver took the host's pointer";

    ProcessResult resize = x_->client({"xdotool", "windowsize", id, "640", "480"});
    ASSERT_EQ(resize.status, 0) << resize.err;
    // The picture comes to places that only the larger window has.
    Image last;
    EXPECT_TRUE(eventually([&] {
        last = Shot(id);
        std::optional<Place> at = find_picture(last);
        return last.width == 640 && at && at->y + kPictureSize > 240;
    })) << "the picture stays in the old size (" << last.width << " x " << last.height << ")";

    saver.kill(SIGTERM);
    EXPECT_EQ(saver.wait_for(std::chrono::seconds(10)), 0);
}

// A wide, short window (a panel's preview), and two lent windows at once
// (one a monitor): each saver draws in its own, at its size.
TEST_F(LentWindow, AWideShortWindowAndTwoAtOnceEachShowThePicture) {
    std::string wide = MakeWindow("640x200");
    ASSERT_FALSE(wide.empty()) << "the window did not appear";
    auto first_window = std::move(window_);
    std::string small = MakeWindow("320x240", "0,300");  // below the first, not over it
    ASSERT_FALSE(small.empty()) << "the second window did not appear";
    Child one({zembrast_binary(), "/s"}, Options(wide));
    Child two({zembrast_binary(), "/s"}, Options(small));
    // Each draws: the emblem on black, nothing of the lender's grey left, in
    // a screenshot of its own window (in the short one the picture mostly
    // overlaps the bottom edge, so it is not looked for whole).
    for (const std::string& id : {wide, small}) {
        EXPECT_TRUE(eventually([&] {
            Image shot = Shot(id);
            long ink = 0, grey = 0;
            for (std::uint32_t p : shot.pixels) {
                ink += p != 0 && p != 0x808080;
                grey += p == 0x808080;
            }
            return ink > 1000 && grey == 0;
        })) << "no picture in " << id;
    }
    for (Child* saver : {&one, &two}) {
        saver->kill(SIGTERM);
        EXPECT_EQ(saver->wait_for(std::chrono::seconds(10)), 0);
    }
}

// The lender's window goes while the saver draws in it: X errors on it end
// the run as the lender meant, never the process.  Several rounds, as the
// errors come at any point of a step.
TEST_F(LentWindow, ItsOwnerGoneTheSaverEndsWithZero) {
    for (int round = 0; round < 5; ++round) {
        std::string id = MakeWindow("320x240");
        ASSERT_FALSE(id.empty()) << "the window did not appear";
        Child saver({zembrast_binary(), "/s"}, Options(id));
        ASSERT_TRUE(ShowsPictureAtOneOf(default_motion(320, 240), id));
        window_->kill(SIGKILL);
        EXPECT_EQ(saver.wait_for(std::chrono::seconds(10)), 0) << "round " << round;
    }
}

// xscreensaver's settings start the preview as "zembrast /s --window-id ID";
// its daemon may add -root.  Each draws in the window named, and opens no
// window of its own (the settings dialog, had the arguments reached the
// module).
TEST_F(LentWindow, XscreensaversOwnArgumentsNameTheWindowTheSaverDrawsIn) {
    struct Case {
        std::vector<std::string> args;  // "ID" stands for the window's id
        std::string variable;
    };
    const Case cases[] = {
        {{"/s", "--window-id", "ID"}, ""},
        {{"-window-id", "ID"}, ""},
        {{"/s", "-root"}, "ID"},
        // The argument stands before the variable.
        {{"-S", "--window-id", "ID"}, "0x1fffffe"},
    };
    for (const Case& c : cases) {
        // A window of its own for each: what a saver before drew stays in
        // the window it drew in.
        std::string id = MakeWindow("320x240");
        ASSERT_FALSE(id.empty()) << "the window did not appear";
        std::vector<std::string> argv = {zembrast_binary()};
        for (const std::string& a : c.args) argv.push_back(a == "ID" ? id : a);
        Child saver(argv, Options(c.variable == "ID" ? id : c.variable));
        EXPECT_TRUE(ShowsPictureAtOneOf(default_motion(320, 240), id)) << c.args.front();
        EXPECT_NE(x_->client({"xdotool", "search", "--name", "Zembrast|ZEMBRAST"}).status, 0)
            << "a window of its own opened";
        saver.kill(SIGTERM);
        EXPECT_EQ(saver.wait_for(std::chrono::seconds(10)), 0);
    }
    ProcessResult r = run_process({zembrast_binary(), "/s", "--window-id"}, Options());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--window-id takes an X window id"), std::string::npos) << r.err;
}

// The line names what named the window: the variable, or the argument
// (which stands before the variable).
TEST_F(LentWindow, AWindowThatIsNoneIsOneLineThatNamesWhoNamedItAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string variable;
        std::string named_by;
    };
    const Case cases[] = {
        {{"/s"}, "0x1fffffe", "XSCREENSAVER_WINDOW"},
        {{"/s"}, "bogus", "XSCREENSAVER_WINDOW"},
        {{"/s"}, "0", "XSCREENSAVER_WINDOW"},
        {{"--window-id", "0x1fffffe", "-s"}, "", "--window-id"},
        {{"--window-id", "bogus", "-s"}, "", "--window-id"},
        {{"-window-id", "0x1fffffe"}, "0x1fffffd", "--window-id"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {zembrast_binary()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = run_process(argv, Options(c.variable));
        std::string what = c.args.front() + " " + c.variable;
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.named_by), std::string::npos) << what << ": " << r.err;
        if (c.named_by != "XSCREENSAVER_WINDOW") {
            EXPECT_EQ(r.err.find("XSCREENSAVER_WINDOW"), std::string::npos) << what << ": " << r.err;
        }
    }
}

// ---------------------------------------------------------------------------
// xautolock

TEST_F(HostScenario, XautolockRunsTheSaverAsItsLockerAndAKeyEndsIt) {
    auto xautolock = find_program("xautolock");
    if (!xautolock) GTEST_SKIP() << "xautolock is not installed: the test with xautolock skips";
    // Each saver xautolock starts writes a trace of its own: a lock asked
    // for twice may start a second one after the first has ended.
    std::filesystem::path traces = tmp_ / "traces";
    std::filesystem::create_directories(traces);
    std::filesystem::path locker = tmp_ / "locker";
    write_file(locker, "#!/bin/sh\nZEMBRAST_TRACE=\"" + traces.string() + "/$$\" exec " + zembrast_binary() + " /s\n");
    ::chmod(locker.c_str(), 0755);
    // The first saver's trace, named by its process id.
    std::filesystem::path first;
    auto first_trace = [&]() -> std::string {
        if (first.empty())
            for (const auto& entry : std::filesystem::directory_iterator(traces)) first = entry.path();
        return first.empty() ? std::string() : read_file(first);
    };
    ProcessOptions o = Options();
    Child daemon({*xautolock, "-time", "30", "-locker", locker.string(), "-nocloseout", "-nocloseerr"}, o);
    ProcessOptions quick = o;
    quick.timeout = std::chrono::seconds(5);
    // Asked again each second until a saver starts: xautolock reads its
    // messages once a second and may not be listening yet.
    auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(eventually([&] {
        if (!std::filesystem::is_empty(traces)) return true;
        if (std::chrono::steady_clock::now() - asked >= std::chrono::seconds(1)) {
            run_process({*xautolock, "-locknow"}, quick);
            asked = std::chrono::steady_clock::now();
        }
        return false;
    })) << "xautolock did not bring the saver up";
    ASSERT_TRUE(eventually([&] { return first_trace().find("SetTimer") != std::string::npos; }))
        << "the saver did not start its animation";
    ASSERT_TRUE(eventually([&] {
        return x_->client({"xdotool", "search", "--onlyvisible", "--name", "^Zembrast$"}).status == 0;
    })) << "the saver's window did not appear";
    // A key pressed before the saver holds the keyboard goes elsewhere:
    // pressed until the saver has it.
    EXPECT_TRUE(eventually([&] {
        x_->client({"xdotool", "key", "a"});
        return first_trace().find("PostQuitMessage 0") != std::string::npos;
    })) << "the saver runs on after a key";
    pid_t saver = static_cast<pid_t>(std::stol(first.filename().string()));
    EXPECT_TRUE(eventually([&] { return ::kill(saver, 0) != 0; })) << "the saver did not end";
    EXPECT_TRUE(daemon.running());
    daemon.kill(SIGTERM);
}

}  // namespace
