// The saver on real Wayland compositors, headless: sway, whose layer shell
// covers every output and whose input inhibitor makes the lock, and weston,
// which offers a program no way to lock.  What a user sees: the pictures of
// the outputs (grim), where the keys go (wtype, and foot as the other
// program), the exit status and what the program says.
#include "support/compositor.h"
#include "support/passwords.h"
#include "support/run_env.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "support/xsaver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <thread>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Whether every pixel of the picture is black, or some are not.
bool all_black(const Image& image) {
    if (image.pixels.empty()) return false;
    for (std::uint32_t p : image.pixels)
        if (p != 0) return false;
    return true;
}
bool shows_something(const Image& image) { return !image.pixels.empty() && !all_black(image); }
// Whether the other program's terminal (its background magenta) is seen.
bool shows_terminal(const Image& image) {
    for (std::uint32_t p : image.pixels)
        if (p == 0xFF00FF) return true;
    return false;
}

class WaylandScenario : public ::testing::Test {
protected:
    void Start(Compositor::Kind kind, bool xwayland = false) {
        std::string why_not;
        compositor_ = Compositor::start(kind, tmp_.path(), xwayland, why_not);
        if (!compositor_) GTEST_SKIP() << why_not;
        windows_ = tmp_ / "home" / "windows";
        fs::create_directories(windows_);
        compositor_->give(windows_);
        if (kind == Compositor::Kind::Sway) compositor_->keep_keyboard();
    }

    void Protect() {
        fs::path ini = windows_ / "control.ini";
        write_file(ini, std::string("[ScreenSaver]\nPassword=") + kStoredSecret + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
        compositor_->give(ini);
    }

    std::vector<std::string> Saver(const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> env = extra;
        env["ZEMBRAST_WINDIR"] = windows_.string();
        return compositor_->as_user({zembrast_binary(), "/s"}, env);
    }

    // Starts the saver and waits until the first output shows it.
    std::unique_ptr<Child> StartSaver() {
        auto saver = std::make_unique<Child>(Saver(), ProcessOptions{});
        EXPECT_TRUE(eventually([&] { return !saver->running() || shows_something(compositor_->shot("HEADLESS-1")); }));
        EXPECT_TRUE(saver->running());
        return saver;
    }

    // The other program: a terminal whose keys go to a file, as they come.
    fs::path StartTerminal(const std::string& name) {
        fs::path keys = tmp_ / "home" / (name + ".keys");
        write_file(keys, "");
        compositor_->give(keys);
        terminals_.push_back(std::make_unique<Child>(
            compositor_->as_user({*find_program("foot"), "--app-id=" + name, "--override=colors.background=ff00ff",
                                  "sh", "-c",
                                  "stty -icanon -echo; exec cat > " + keys.string()}),
            ProcessOptions{}));
        EXPECT_TRUE(eventually([&] {
            return compositor_->run({*find_program("swaymsg"), "-t", "get_tree"}).out.find("\"app_id\": \"" + name + "\"") !=
                   std::string::npos;
        }));
        return keys;
    }

    TempDir tmp_;
    std::unique_ptr<Compositor> compositor_;
    fs::path windows_;
    std::vector<std::unique_ptr<Child>> terminals_;
};

TEST_F(WaylandScenario, OnSwayTheSaverCoversEveryOutputAndAKeyEndsIt) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    compositor_->add_output();
    auto saver = StartSaver();
    // The emblem on the first output; the other one black, all of it.
    EXPECT_TRUE(eventually([&] { return all_black(compositor_->shot("HEADLESS-2")); }));
    compositor_->type("q");
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

TEST_F(WaylandScenario, OnSwayAnOutputAddedWhileTheSaverRunsIsCoveredToo) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    auto saver = StartSaver();
    compositor_->add_output();
    EXPECT_TRUE(eventually([&] { return all_black(compositor_->shot("HEADLESS-2")); }));
    saver->kill(SIGTERM);
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

// An output that goes away (disabled) takes its overlay with it; the saver
// runs on, on the first, and a key still ends it.
TEST_F(WaylandScenario, OnSwayAnOutputThatGoesAwayLeavesTheSaverRunningOnTheOthers) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    compositor_->add_output();
    auto saver = StartSaver();
    EXPECT_TRUE(eventually([&] { return all_black(compositor_->shot("HEADLESS-2")); }));
    compositor_->run({*find_program("swaymsg"), "output HEADLESS-2 disable"});
    EXPECT_FALSE(saver->wait_for(std::chrono::seconds(1)).has_value()) << "the saver ended with the output";
    EXPECT_TRUE(shows_something(compositor_->shot("HEADLESS-1")));
    compositor_->type("q");
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

TEST_F(WaylandScenario, OnSwayTheSettingsOpenInAWindowOfTheDesktopsSize) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    // One larger than the output is refused before its pixels are made.
    ProcessOptions o;
    o.timeout = std::chrono::seconds(20);
    ProcessResult huge = run_process(compositor_->as_user({zembrast_binary(), "/c"}, {{"ZEMBRAST_WINDIR", windows_.string()},
                                                                                    {"ZEMBRAST_SCREEN", "16384x16384"}}),
                                     o);
    EXPECT_EQ(huge.status, 2);
    EXPECT_NE(huge.err.find("would be 16384x16384, larger than the display's"), std::string::npos) << huge.err;
    Child settings(compositor_->as_user({zembrast_binary(), "/c"}, {{"ZEMBRAST_WINDIR", windows_.string()}}),
                   ProcessOptions{});
    // The platform's desktop, 640 x 480 of its colour less the dialog.
    auto desktop_pixels = [](const Image& image) {
        long n = 0;
        for (std::uint32_t p : image.pixels) n += p == 0x008080;
        return n;
    };
    EXPECT_TRUE(eventually([&] {
        long n = desktop_pixels(compositor_->shot("HEADLESS-1"));
        return n > 640 * 480 / 2 && n < 640 * 480;
    }));
    settings.kill(SIGTERM);
    EXPECT_EQ(settings.wait_for(kExit), 1);
}

// A key held down repeats at the compositor's rate (wl_keyboard.repeat_info):
// "1" held in the settings' first field types it again and again.
TEST_F(WaylandScenario, OnSwayAKeyHeldDownRepeatsAtTheCompositorsRate) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    compositor_->run({*find_program("swaymsg"), "input type:keyboard repeat_delay 300 repeat_rate 5"});
    Child settings(compositor_->as_user({zembrast_binary(), "/c"}, {{"ZEMBRAST_WINDIR", windows_.string()}}),
                   ProcessOptions{});
    EXPECT_TRUE(eventually([&] {
        const Image shot = compositor_->shot("HEADLESS-1");
        return std::count(shot.pixels.begin(), shot.pixels.end(), 0x008080u) > 640 * 480 / 2;
    })) << "no settings";
    compositor_->press("Delete");
    compositor_->run({*find_program("wtype"), "-P", "1", "-s", "1500", "-p", "1"});
    compositor_->press("Return");
    ASSERT_EQ(settings.wait_for(kExit), 1);
    std::string ini = read_file(windows_ / "control.ini");
    std::size_t at = ini.find("Speed=");
    ASSERT_NE(at, std::string::npos) << ini;
    std::string speed = ini.substr(at + 6, ini.find('\n', at) - at - 6);
    EXPECT_GE(speed.size(), 2u) << "the key did not repeat: Speed=" << speed;
    EXPECT_EQ(speed.find_first_not_of('1'), std::string::npos) << speed;
}

// wtype's virtual keyboard holds Alt as a modifier, with no key of its own,
// and its keys are at no PC keyboard's places: Alt+S and Alt+P are still
// the mnemonics of "Bouncing &sound" and "&Pause at bottom" (and "&Password
// Protected").
TEST_F(WaylandScenario, OnSwayAltAndALetterOfAVirtualKeyboardIsTheMnemonic) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    Child settings(compositor_->as_user({zembrast_binary(), "/c"}, {{"ZEMBRAST_WINDIR", windows_.string()}}),
                   ProcessOptions{});
    EXPECT_TRUE(eventually([&] {
        const Image shot = compositor_->shot("HEADLESS-1");
        return std::count(shot.pixels.begin(), shot.pixels.end(), 0x008080u) > 640 * 480 / 2;
    })) << "no settings";
    // Alt+S clicks the one control of its letter; Alt+P goes to the first of
    // the two of its letter, which Space then clicks.
    compositor_->run({*find_program("wtype"), "-M", "alt", "s", "-m", "alt"});
    compositor_->run({*find_program("wtype"), "-M", "alt", "p", "-m", "alt"});
    compositor_->press("space");
    compositor_->press("Return");
    ASSERT_EQ(settings.wait_for(kExit), 1);
    std::string ini = read_file(windows_ / "control.ini");
    EXPECT_NE(ini.find("Sound=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Pause at bottom=0"), std::string::npos) << ini;
}

// At the output's scale of 2, each of the platform's pixels is two by two:
// its screen is half the output's.
TEST_F(WaylandScenario, OnSwayTheOutputsScaleIsThePlatformsScale) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    compositor_->run({*find_program("swaymsg"), "output HEADLESS-1 scale 2"});
    fs::path trace = tmp_ / "home" / "trace.txt";
    std::map<std::string, std::string> env = {{"ZEMBRAST_TRACE", trace.string()}, {"ZEMBRAST_WINDIR", windows_.string()}};
    Child saver(compositor_->as_user({zembrast_binary(), "/s"}, env), ProcessOptions{});
    EXPECT_TRUE(eventually([&] { return shows_something(compositor_->shot("HEADLESS-1")); }));
    saver.kill(SIGTERM);
    EXPECT_EQ(saver.wait_for(kExit), 0);
    std::string t = read_file(trace);
    EXPECT_NE(t.find("GetSystemMetrics 0 -> 640\n"), std::string::npos) << t.substr(0, 400);
    EXPECT_NE(t.find("GetSystemMetrics 1 -> 360\n"), std::string::npos);
}

// A compositor that goes away ends the run with a line, not a crash.
TEST_F(WaylandScenario, ACompositorThatGoesAwayEndsTheSaverWith2) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    auto saver = StartSaver();
    compositor_.reset();
    EXPECT_EQ(saver->wait_for(kExit), 2);
}

// The lock keeps the compositor's own key bindings from firing (the input
// inhibitor's part: an overlay alone has the keyboard, but sway still runs a
// binding), and the password typed after one still ends the run.
TEST_F(WaylandScenario, OnSwayTheLockKeepsTheCompositorsKeyBindingsFromFiring) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    fs::path fired = tmp_ / "home" / "fired";
    compositor_->run({*find_program("swaymsg"), "bindsym Ctrl+Alt+t exec touch " + fired.string()});
    auto chord = [&] { compositor_->run({*find_program("wtype"), "-M", "ctrl", "-M", "alt", "t", "-m", "alt", "-m", "ctrl"}); };
    chord();
    ASSERT_TRUE(eventually([&] { return fs::exists(fired); })) << "the binding does not fire to begin with";
    fs::remove(fired);
    Protect();
    auto saver = StartSaver();
    chord();  // brings the prompt, and types nothing: Ctrl and Alt are down
    compositor_->type("secret");
    compositor_->press("Return");
    EXPECT_EQ(saver->wait_for(kExit), 0);
    // The keys came in order: the binding, had it fired, would have by now.
    EXPECT_FALSE(fs::exists(fired)) << "the compositor ran its binding while the screen was locked";
}

// The lock: another program focused by any client of the user's gets no key
// (nor one started while locked), and the right password ends the run.
TEST_F(WaylandScenario, OnSwayTheLockKeepsEveryKeyFromTheOtherProgramsAndEndsWithThePassword) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    if (!find_program("foot")) GTEST_SKIP() << "foot is not installed: the test of the lock skips";
    fs::path before = StartTerminal("before");
    compositor_->type("seen");
    ASSERT_TRUE(eventually([&] { return read_file(before) == "seen"; })) << "the terminal takes no keys to begin with";
    ASSERT_TRUE(shows_terminal(compositor_->shot("HEADLESS-1")));
    Protect();
    auto saver = StartSaver();
    fs::path after = StartTerminal("after");
    for (const char* app : {"before", "after"}) {
        compositor_->run({*find_program("swaymsg"), std::string("[app_id=") + app + "] focus"});
        compositor_->type("leak");
    }
    EXPECT_FALSE(shows_terminal(compositor_->shot("HEADLESS-1"))) << "the terminal is seen on the locked screen";
    // Nor does a program of the user's that covers the outputs itself and
    // asks for the keyboard (another saver, in a Windows directory of its own).
    fs::path other = tmp_ / "home" / "other";
    fs::create_directories(other);
    compositor_->give(other);
    Child intruder(compositor_->as_user({zembrast_binary(), "/s"}, {{"ZEMBRAST_WINDIR", other.string()}}),
                   ProcessOptions{});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    compositor_->type("leak");
    EXPECT_FALSE(intruder.wait_for(std::chrono::milliseconds(500)).has_value()) << "a key reached the other saver";
    intruder.kill(SIGKILL);
    intruder.wait();
    // The keys went to the prompt: Escape closes it, a key brings it again.
    compositor_->press("Escape");
    compositor_->type("a");
    compositor_->type("secret");
    compositor_->press("Return");
    EXPECT_EQ(saver->wait_for(kExit), 0);
    EXPECT_EQ(read_file(before), "seen");
    EXPECT_EQ(read_file(after), "");
}

TEST_F(WaylandScenario, OnSwayAWrongPasswordBringsTheNoticeAndTheLockStays) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    Protect();
    auto saver = StartSaver();
    Image locked = compositor_->shot("HEADLESS-1");
    compositor_->type("a");
    compositor_->type("wrong");
    compositor_->press("Return");
    // The notice is up over the saver; Enter closes it, and the saver runs on.
    EXPECT_TRUE(eventually([&] {
        Image now = compositor_->shot("HEADLESS-1");
        return shows_something(now) && now.pixels != locked.pixels;
    }));
    compositor_->press("Return");
    EXPECT_FALSE(saver->wait_for(std::chrono::milliseconds(500)).has_value());
    saver->kill(SIGKILL);
}

// swayidle's timeouts fire while the saver runs: it holds no idle inhibitor.
TEST_F(WaylandScenario, OnSwayTheSystemGoesOnIdlingWhileTheSaverRuns) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    auto swayidle = find_program("swayidle");
    if (!swayidle) GTEST_SKIP() << "swayidle is not installed: the test of idling skips";
    auto saver = StartSaver();
    fs::path fired = tmp_ / "home" / "idle";
    Child idle(compositor_->as_user({*swayidle, "-w", "timeout", "1", "touch " + fired.string()}), ProcessOptions{});
    EXPECT_TRUE(eventually([&] { return fs::exists(fired); }));
    saver->kill(SIGTERM);
    EXPECT_EQ(saver->wait_for(kExit), 0);
    idle.kill(SIGTERM);
}

// swayidle's before-sleep with the saver detached (ZEMBRAST_DETACH=1): the
// sleep waits for its locker to return, and it returns once the lock is held,
// which then lasts until the password.  The machine runs no logind: the
// test's own speaks its part on a bus of its own.
TEST_F(WaylandScenario, OnSwayBeforeSleepTheSleepGoesOnOnlyOnceTheDetachedLockIsHeld) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    auto swayidle = find_program("swayidle");
    if (!swayidle || !find_program("foot") || !find_program("dbus-daemon"))
        GTEST_SKIP() << "swayidle, foot or dbus-daemon is not installed: the test of before-sleep skips";
    if (run_process({"/usr/bin/python3", "-c", "from gi.repository import Gio"}, {}).status != 0)
        GTEST_SKIP() << "python3-gi is not installed: the test's logind cannot run, the test of before-sleep skips";
    Protect();
    fs::path terminal = StartTerminal("terminal");
    fs::path logind = tmp_ / "logind";
    fs::create_directories(logind);
    fs::permissions(logind, fs::perms::all);
    Child fake({SOURCE_DIR "/tests/helpers/fake_logind.py", logind.string()}, ProcessOptions{});
    auto seen = [&](const std::string& event) {
        return eventually([&] { return read_file(logind / "events").find(event + "\n") != std::string::npos; });
    };
    ASSERT_TRUE(seen("owned")) << "the test's logind did not come up";
    Child idle(compositor_->as_user({*swayidle, "-w", "before-sleep",
                                     "ZEMBRAST_DETACH=1 ZEMBRAST_WINDIR=" + windows_.string() + " " +
                                         zembrast_binary() + " /s"},
                                    {{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (logind / "bus").string()}}),
               ProcessOptions{});
    ASSERT_TRUE(seen("inhibited")) << "swayidle took no sleep inhibitor";
    fake.kill(SIGUSR1);
    ASSERT_TRUE(seen("released")) << "swayidle never let the sleep go on";
    // The sleep may come now: the screen is covered already (black, until
    // the picture comes in from the left).
    Image locked = compositor_->shot("HEADLESS-1");
    EXPECT_TRUE(!locked.pixels.empty() && !shows_terminal(locked)) << "the sleep went on before the lock was up";
    compositor_->run({*find_program("swaymsg"), "[app_id=terminal] focus"});
    compositor_->type("leak");
    compositor_->press("Escape");
    compositor_->type("a");
    compositor_->type("secret");
    compositor_->press("Return");
    EXPECT_TRUE(eventually([&] { return shows_terminal(compositor_->shot("HEADLESS-1")); }))
        << "the password did not end the lock";
    EXPECT_EQ(read_file(terminal), "");
    idle.kill(SIGTERM);
    fake.kill(SIGTERM);
    fake.wait();
}

// weston offers no lock to a program: a protected saver says so and does
// not run; an unprotected one runs in full screen.
TEST_F(WaylandScenario, OnWestonAProtectedSaverRefusesWithALineAndAnUnprotectedOneRuns) {
    Start(Compositor::Kind::Weston);
    if (IsSkipped()) return;
    Protect();
    ProcessOptions o;
    o.timeout = std::chrono::seconds(10);
    ProcessResult refused = run_process(Saver(), o);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("offers no way for a program to lock it"), std::string::npos) << refused.err;
    fs::remove(windows_ / "control.ini");
    Child saver(Saver(), ProcessOptions{});
    // Seen: a full-screen window, black but for the emblem, over weston's
    // desktop (which has no black of its own).
    EXPECT_TRUE(eventually([&] {
        const Image shot = compositor_->shot("");
        long black = std::count(shot.pixels.begin(), shot.pixels.end(), 0u);
        return !saver.running() || (!shot.pixels.empty() && black * 10 >= static_cast<long>(shot.pixels.size()) * 9);
    })) << "weston does not show the saver over its desktop";
    EXPECT_FALSE(saver.wait_for(std::chrono::seconds(1)).has_value()) << "the unprotected saver ended";
    saver.kill(SIGTERM);
    EXPECT_EQ(saver.wait_for(kExit), 0);
}

// Through Xwayland, X grabs keep nothing from the Wayland clients.
TEST_F(WaylandScenario, ThroughXwaylandAProtectedSaverRefuses) {
    Start(Compositor::Kind::Sway, true);
    if (IsSkipped()) return;
    std::string why_not;
    std::string display = compositor_->x_display(why_not);
    ASSERT_FALSE(display.empty()) << why_not;
    Protect();
    ProcessOptions o;
    o.timeout = std::chrono::seconds(20);
    ProcessResult r = run_process(Saver({{"ZEMBRAST_BACKEND", "x11"}, {"DISPLAY", display}}), o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Xwayland"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------------------
// ext-session-lock-v1, against the tests' own compositor (helpers/
// lock_compositor), which says what the saver asked for, in order.

class SessionLock : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(tmp_.path().c_str(), 0700);
        fs::create_directories(tmp_ / "windows");
        write_file(tmp_ / "windows" / "control.ini",
                   std::string("[ScreenSaver]\nPassword=") + kStoredSecret + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    }

    // Runs the compositor with the arguments and a protected saver on it
    // (then_terminate: until the keys are typed, then SIGTERM): the saver's
    // result, and what the compositor saw.
    ProcessResult Run(std::vector<std::string> args, std::string& seen, bool then_terminate = false,
                      const std::map<std::string, std::string>& extra = {}) {
        // A log of a compositor before would say "ready" for this one.
        fs::path log = tmp_ / "compositor.log";
        fs::remove(log);
        std::vector<std::string> argv = {LOCK_COMPOSITOR, "--socket", "lock-0", "--log", log.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions env;
        env.env["XDG_RUNTIME_DIR"] = tmp_.path().string();
        Child compositor(argv, env);
        EXPECT_TRUE(eventually([&] { return fs::exists(log) && read_file(log).find("ready") != std::string::npos; }));
        ProcessOptions o;
        o.env = run_environment(tmp_.path());
        o.env["ZEMBRAST_BACKEND"] = "";
        o.env["WAYLAND_DISPLAY"] = "lock-0";
        for (const auto& [k, v] : extra) o.env[k] = v;
        o.timeout = std::chrono::seconds(20);
        ProcessResult r;
        if (then_terminate) {
            Child saver({zembrast_binary(), "/s"}, o);
            EXPECT_TRUE(eventually([&] { return read_file(log).find("typed") != std::string::npos; }));
            // A password taken for the right one would end the run now.
            EXPECT_FALSE(saver.wait_for(std::chrono::seconds(1)).has_value()) << "the saver ended by itself";
            saver.kill(SIGTERM);
            r.status = saver.wait_for(kExit).value_or(-1);
        } else {
            r = run_process({zembrast_binary(), "/s"}, o);
        }
        EXPECT_TRUE(compositor.wait_for(kExit).has_value());
        seen = read_file(log);
        return r;
    }

    TempDir tmp_;
};

TEST_F(SessionLock, EveryOutputHasItsLockSurfaceTheLaterOneTooAndThePasswordUnlocks) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    std::string seen;
    ProcessResult r = Run({"--output", "640x480", "--output", "320x200", "--add-output-when-locked", "400x300",
                           "--type", "asecret\\"},
                          seen);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(seen,
              "ready\nlock\nsurface 1\nsurface 2\nshown 1 640x480\nshown 2 320x200\nlocked\n"
              "surface 3\nshown 3 400x300\ntyped\nunlocked\ngone\n");
}

// A dead key and the letter after it make one character, as the layout and
// the locale's compose table say: on "us(intl)", the apostrophe then "e"
// is "\xE9", whose stored form (upper-cased 0xC9, one pass: XOR 1, XOR
// 0x5A) is 0x92.
TEST_F(SessionLock, ADeadKeyAndALetterTypeOneCharacterOfThePassword) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    write_file(tmp_ / "windows" / "control.ini", "[ScreenSaver]\nPassword=\x92\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    std::string seen;
    ProcessResult r = Run({"--layout", "us(intl)", "--type", "a'e\\"}, seen, false, {{"LANG", "en_US.UTF-8"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(seen.find("unlocked"), std::string::npos) << seen;
}

// An output unplugged while locked: its lock surface goes, and the lock
// holds on the others -- the first output's too, where the screen was,
// when it is the one that goes.
TEST_F(SessionLock, AnOutputUnpluggedWhileLockedLeavesTheLockOnTheOthers) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    for (const char* gone : {"2", "1"}) {
        std::string seen;
        ProcessResult r = Run({"--output", "640x480", "--output", "320x200", "--remove-output-when-locked", gone,
                               "--type", "asecret\\"},
                              seen);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string g = gone;
        EXPECT_EQ(seen, "ready\nlock\nsurface 1\nsurface 2\nshown 1 640x480\nshown 2 320x200\nlocked\nunplugged " + g +
                            "\ndropped " + g + "\ntyped\nunlocked\ngone\n")
            << "output " << g;
    }
}

TEST_F(SessionLock, AWrongPasswordDoesNotUnlock) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    std::string seen;
    // The wrong password, the notice closed with Enter; then the saver's
    // end by a signal, which leaves the session locked.
    ProcessResult r = Run({"--type", "awrong\\\\"}, seen, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(seen.find("unlocked"), std::string::npos) << seen;
    EXPECT_NE(seen.find("locked\n"), std::string::npos) << seen;
}

TEST_F(SessionLock, ARefusalEndsTheSaverWith2AndNothingShown) {
    std::string seen;
    ProcessResult r = Run({"--refuse"}, seen);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("refused to lock the session"), std::string::npos) << r.err;
    EXPECT_EQ(seen, "ready\nlock\nrefused\ngone\n");
}

}  // namespace
