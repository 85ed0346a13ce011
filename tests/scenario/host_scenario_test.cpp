// The saver with the real programs that start it, under Xvfb: the
// xscreensaver daemon, which lends it a window (full screen, or the preview
// of its settings), and xautolock and xss-lock, which run it as their locker
// when the desktop is idle (README's recipes, as written).  Where a program
// is not installed the test says so and skips.
#include "support/logind.h"
#include "support/picture.h"
#include "support/recipes.h"
#include "support/run_env.h"
#include "support/scenario.h"
#include "support/xsaver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The manual page shows README's recipes, so that the tests of README's
// lines are the manual page's tests too.
TEST(Recipes, TheManualPageShowsREADMEsRecipes) {
    std::vector<std::string> manual = manual_recipes(), readme = readme_commands();
    EXPECT_GE(manual.size(), 4u) << "the manual page's recipes were not found";
    for (const std::string& recipe : manual)
        EXPECT_NE(std::find(readme.begin(), readme.end(), recipe), readme.end())
            << "the manual page's recipe is not README's: " << recipe;
}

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
        std::filesystem::copy_file(SOURCE_DIR "/tools/zembrast-xscreensaver", tmp_ / "bin" / "zembrast-xscreensaver");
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

    ProcessResult Command(const std::string& what, const std::string& argument = "") {
        ProcessOptions o;
        o.timeout = std::chrono::seconds(10);
        std::vector<std::string> argv{*find_program("xscreensaver-command"), what};
        if (!argument.empty()) argv.push_back(argument);
        return run_process(AsUser(argv), o);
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

// README's way into xscreensaver's list: with no ~/.xscreensaver,
// zembrast-xscreensaver makes it from xscreensaver's defaults with the saver
// at the list's end, and the daemon runs it from there; run again it
// changes nothing.
TEST_F(XscreensaverScenario, ItsCommandPutsTheSaverLastInTheListAndTheDaemonRunsIt) {
    std::filesystem::remove(home_ / ".xscreensaver");
    ProcessResult added = run_process(AsUser({(tmp_ / "bin" / "zembrast-xscreensaver").string()}), {});
    ASSERT_EQ(added.status, 0) << added.err;
    std::string file = read_file(home_ / ".xscreensaver");
    int savers = 0;
    for (size_t at = file.find("\\n"); at != std::string::npos; at = file.find("\\n", at + 1)) ++savers;
    ASSERT_GT(savers, 10) << "the list is not xscreensaver's own: " << file;
    EXPECT_NE(file.find("zembrast -s \\n\n"), std::string::npos) << file;
    daemon_ = std::make_unique<Child>(
        AsUser({*find_program("xscreensaver"), "--no-splash", "--log", (home_ / "log").string()}), ProcessOptions{});
    ASSERT_TRUE(eventually([&] { return Command("-time").status == 0; })) << "the xscreensaver daemon did not come up";
    ProcessResult select = Command("-select", std::to_string(savers));
    ASSERT_EQ(select.status, 0) << select.err;
    EXPECT_TRUE(ShowsPictureAtOneOf(default_motion(kWidth, kHeight))) << read_file(home_ / "log");
    ProcessResult again = run_process(AsUser({(tmp_ / "bin" / "zembrast-xscreensaver").string()}), {});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("already"), std::string::npos) << again.out;
    EXPECT_EQ(read_file(home_ / ".xscreensaver"), file);
}

// zembrast-xscreensaver on the files a user may have: the entry goes at
// the list's end whatever its form, all else is kept as it was; a file that
// names zembrast already, or that cannot be read, is left alone.
TEST(XscreensaverList, TheCommandAddsTheEntryAtTheListsEndAndKeepsTheRest) {
    const std::string entry = "\t\t\t\tzembrast -s \\n\n";
    struct Case {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"a list as xscreensaver writes it, a blank line after",
         "timeout:\t0:10:00\nprograms:\t\t\\\n\t\tqix --root\t\\n\\\n  GL:\t\tgears --root\t\\n\\\n\n\nselected:\t1\n",
         "timeout:\t0:10:00\nprograms:\t\t\\\n\t\tqix --root\t\\n\\\n  GL:\t\tgears --root\t\\n\\\n" + entry +
             "\n\nselected:\t1\n"},
        {"a list whose last line ends it",
         "programs: \\\n  qix --root \\n\\\n- maze --root \\n\nlock: True\n",
         "programs: \\\n  qix --root \\n\\\n- maze --root \\n\\\n" + entry + "lock: True\n"},
        {"one saver on the line, unended", "programs: qix --root\n",
         "programs: qix --root \\n\\\n" + entry},
        {"an empty list", "programs:\nmode: one\n", "programs:\t\t\t\t\t\t\t      \\\n" + entry + "mode: one\n"},
        {"the file ending in the list", "programs: \\\n  qix --root \\n\\",
         "programs: \\\n  qix --root \\n\\\n" + entry},
    };
    for (const Case& c : cases) {
        TempDir home;
        write_file(home / ".xscreensaver", c.before);
        ProcessOptions o;
        o.env["HOME"] = home.path().string();
        o.timeout = std::chrono::seconds(10);
        ProcessResult r = run_process({SOURCE_DIR "/tools/zembrast-xscreensaver"}, o);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file(home / ".xscreensaver"), c.after) << c.what;
    }
    // Named already, by any path, enabled or not, or among others on a line.
    for (const char* named : {"programs: zembrast /s\n", "programs: \\\n-\t\t/usr/bin/zembrast -s \\n\\\n\n",
                              "programs: qix -root \\n zembrast -s \\n\n"}) {
        TempDir home;
        write_file(home / ".xscreensaver", named);
        ProcessOptions o;
        o.env["HOME"] = home.path().string();
        ProcessResult r = run_process({SOURCE_DIR "/tools/zembrast-xscreensaver"}, o);
        EXPECT_EQ(r.status, 0) << named << r.err;
        EXPECT_NE(r.out.find("already"), std::string::npos) << named << r.out;
        EXPECT_EQ(read_file(home / ".xscreensaver"), named);
    }
    // A file of settings without a list: xscreensaver's default list is
    // added, with the entry at its end, after the settings as they were.
    if (std::filesystem::exists("/etc/X11/app-defaults/XScreenSaver")) {
        TempDir home;
        write_file(home / ".xscreensaver", "timeout:\t0:05:00\n");
        ProcessOptions o;
        o.env["HOME"] = home.path().string();
        ProcessResult r = run_process({SOURCE_DIR "/tools/zembrast-xscreensaver"}, o);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string after = read_file(home / ".xscreensaver");
        EXPECT_EQ(after.rfind("timeout:\t0:05:00\n\nprograms:", 0), 0u) << after;
        EXPECT_TRUE(after.size() > entry.size() && after.substr(after.size() - entry.size()) == entry) << after;
    }
    // Not a file it can read: an error, and nothing lost.
    {
        TempDir home;
        std::filesystem::create_directories(home / ".xscreensaver" / "kept");
        ProcessOptions o;
        o.env["HOME"] = home.path().string();
        ProcessResult r = run_process({SOURCE_DIR "/tools/zembrast-xscreensaver"}, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("nothing changed"), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_directory(home / ".xscreensaver" / "kept"));
        int left = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home.path())) ++left;
        EXPECT_EQ(left, 1) << "a file was left behind";
    }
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

// The host locks the screen itself: a control.ini the saver cannot read
// does not keep it from drawing in the window lent.
TEST_F(LentWindow, AControlIniThatCannotBeReadLeavesTheLockToTheHost) {
    std::filesystem::create_directories(tmp_ / "windows" / "control.ini");
    std::string id = MakeWindow("320x240");
    ASSERT_FALSE(id.empty()) << "the window did not appear";
    Child saver({zembrast_binary(), "/s"}, Options(id));
    EXPECT_TRUE(ShowsPictureAtOneOf(default_motion(320, 240), id));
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

// README's recipe for an idle watcher that starts `zembrast /s`, as written
// (but for the times given), run by sh with `zembrast` found on PATH: there
// it is a script that runs the saver with a trace of its own, named by its
// process id (a lock asked for twice may start a second saver after the
// first has ended).
class IdleRecipe : public HostScenario {
protected:
    void SetUp() override {
        HostScenario::SetUp();
        if (IsSkipped()) return;
        traces_ = tmp_ / "traces";
        std::filesystem::create_directories(traces_);
        std::filesystem::path bin = tmp_ / "bin";
        std::filesystem::create_directories(bin);
        write_file(bin / "zembrast",
                   "#!/bin/sh\nZEMBRAST_TRACE=\"" + traces_.string() + "/$$\" exec " + zembrast_binary() + " \"$@\"\n");
        ::chmod((bin / "zembrast").c_str(), 0755);
        options_ = Options();
        options_.env["PATH"] = bin.string() + ":/usr/bin:/bin";
    }

    std::unique_ptr<Child> Run(const std::string& recipe) {
        EXPECT_NE(recipe, "") << "README's recipe is not as the test knows it";
        return std::make_unique<Child>(std::vector<std::string>{"/bin/sh", "-c", "exec " + recipe}, options_);
    }

    int Savers() {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(traces_)) ++n;
        return n;
    }

    // The saver's window is up and its animation started.
    void SaverUp(const std::string& trace_file) {
        ASSERT_TRUE(eventually([&] { return read_file(traces_ / trace_file).find("SetTimer") != std::string::npos; }))
            << "the saver did not start its animation";
        ASSERT_TRUE(eventually([&] {
            return x_->client({"xdotool", "search", "--onlyvisible", "--name", "^Zembrast$"}).status == 0;
        })) << "the saver's window did not appear";
    }

    // A key (pressed until the saver holds the keyboard: one before goes
    // elsewhere) ends it.
    void AKeyEndsIt(const std::string& trace_file) {
        EXPECT_TRUE(eventually([&] {
            x_->client({"xdotool", "key", "a"});
            return read_file(traces_ / trace_file).find("PostQuitMessage 0") != std::string::npos;
        })) << "the saver runs on after a key";
        pid_t saver = static_cast<pid_t>(std::stol(trace_file));
        EXPECT_TRUE(eventually([&] { return ::kill(saver, 0) != 0; })) << "the saver did not end";
    }

    // The trace of the saver that started after the others.
    std::string Newest() {
        std::filesystem::path newest;
        for (const auto& entry : std::filesystem::directory_iterator(traces_))
            if (newest.empty() || std::filesystem::last_write_time(entry) > std::filesystem::last_write_time(newest))
                newest = entry.path();
        return newest.filename().string();
    }

    std::filesystem::path traces_;
    ProcessOptions options_;
};

// xautolock

TEST_F(IdleRecipe, XautolockRunsTheSaverAsItsLockerAndAKeyEndsIt) {
    auto xautolock = find_program("xautolock");
    if (!xautolock) GTEST_SKIP() << "xautolock is not installed: the test with xautolock skips";
    // Its shortest time is a minute: the test asks for the lock at once.
    auto daemon = Run(readme_recipe("xautolock "));
    ProcessOptions quick = options_;
    quick.timeout = std::chrono::seconds(5);
    // Asked again each second until a saver starts: xautolock reads its
    // messages once a second and may not be listening yet.
    auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(eventually([&] {
        if (Savers() > 0) return true;
        if (std::chrono::steady_clock::now() - asked >= std::chrono::seconds(1)) {
            run_process({*xautolock, "-locknow"}, quick);
            asked = std::chrono::steady_clock::now();
        }
        return false;
    })) << "xautolock did not bring the saver up";
    ASSERT_NO_FATAL_FAILURE(SaverUp(Newest()));
    AKeyEndsIt(Newest());
    EXPECT_TRUE(daemon->running());
    daemon->kill(SIGTERM);
}

// xss-lock, with the tests' logind: it runs the saver when the X server's
// idle time has passed, before the system sleeps and when the session is
// locked, telling the session it is locked while it runs; and it goes on
// after each.
TEST_F(IdleRecipe, XssLockRunsTheSaverWhenIdleBeforeTheSleepAndWhenTheSessionLocks) {
    if (!find_program("xss-lock")) GTEST_SKIP() << "xss-lock is not installed: the test with xss-lock skips";
    std::string why_not;
    auto logind = FakeLogind::start(tmp_ / "logind", why_not);
    if (!logind) GTEST_SKIP() << why_not << ": the test with xss-lock skips";
    options_.env["DBUS_SYSTEM_BUS_ADDRESS"] = logind->bus_address();
    std::string idle_time = recipe_with(readme_recipe("xset s "), {{"xset s 600", "xset s 1"}});
    ASSERT_NE(idle_time, "") << "README's recipe for xss-lock is not as the test knows it";
    ASSERT_EQ(run_process({"/bin/sh", "-c", idle_time}, options_).status, 0);
    auto locker = Run(readme_recipe("xss-lock "));
    ASSERT_TRUE(logind->seen("locked-hint true")) << "xss-lock did not run the saver when the X server was idle";
    ASSERT_TRUE(eventually([&] { return Savers() > 0; }));
    std::string first = Newest();
    ASSERT_NO_FATAL_FAILURE(SaverUp(first));
    // From now on only the sleep is to start a saver.
    ASSERT_EQ(x_->client({"xset", "s", "off"}).status, 0);
    AKeyEndsIt(first);
    EXPECT_TRUE(logind->seen("locked-hint false")) << "xss-lock did not see the saver end";
    logind->sleep();
    ASSERT_TRUE(logind->seen("locked-hint true", 2)) << "xss-lock did not run the saver before the sleep";
    ASSERT_TRUE(eventually([&] { return Savers() == 2; }));
    std::string second = Newest();
    EXPECT_NE(second, first);
    ASSERT_NO_FATAL_FAILURE(SaverUp(second));
    AKeyEndsIt(second);
    EXPECT_TRUE(logind->seen("locked-hint false", 2));
    logind->lock();
    ASSERT_TRUE(logind->seen("locked-hint true", 3)) << "xss-lock did not run the saver when the session was locked";
    ASSERT_TRUE(eventually([&] { return Savers() == 3; }));
    std::string third = Newest();
    ASSERT_NO_FATAL_FAILURE(SaverUp(third));
    AKeyEndsIt(third);
    EXPECT_TRUE(logind->seen("locked-hint false", 3));
    EXPECT_TRUE(locker->running()) << "xss-lock ended after the saver";
    locker->kill(SIGTERM);
}

}  // namespace
