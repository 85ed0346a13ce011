// The saver on real Wayland compositors, headless: sway, whose layer shell
// covers every output and whose input inhibitor makes the lock, and weston,
// which offers a program no way to lock.  What a user sees: the pictures of
// the outputs (grim), where the keys go (wtype, and foot as the other
// program), the exit status and what the program says.
#include "support/compositor.h"
#include "support/labels.h"
#include "support/logind.h"
#include "support/passwords.h"
#include "support/picture.h"
#include "support/recipes.h"
#include "support/run_env.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "support/xsaver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The holder's own prompt: its field on black, nothing else.
bool field_on_black(const Image& image) { return field_pixels(image) > 0; }
// Whether the other program's terminal (its background magenta), or the
// bar of that colour, is seen.
bool shows_terminal(const Image& image) {
    for (std::uint32_t p : image.pixels)
        if (p == 0xFF00FF) return true;
    return false;
}

// The process that draws a protected saver on sway 1.7: the child of the
// saver's own process, which holds the lock, that is not the zygote beside
// it (-1 while there is none); one started in the place of `before`, once
// there is one.
int Drawing(const Child& saver) {
    std::string pid = std::to_string(saver.pid());
    std::istringstream children(read_file("/proc/" + pid + "/task/" + pid + "/children"));
    for (int child; children >> child;)
        if (read_file("/proc/" + std::to_string(child) + "/comm") != "zembrast-zygote\n") return child;
    return -1;
}
int DrawingAfter(const Child& saver, int before) {
    int now = -1;
    eventually([&] {
        now = Drawing(saver);
        return now > 0 && now != before;
    });
    return now != before ? now : -1;
}

// Crashes the program by a fault of its own: its next instruction is at
// address 0 (gdb sets it and lets go), so the kernel raises SIGSEGV, as for
// any bad pointer, and the program takes the signal's default action.
void crash(int pid) {
    ProcessOptions o;
    o.timeout = std::chrono::seconds(20);
    ProcessResult r = run_process({*find_program("gdb"), "-p", std::to_string(pid), "-batch", "-nx", "-ex",
                                   "set $pc = 0", "-ex", "detach"},
                                  o);
    ASSERT_EQ(r.status, 0) << r.err;
}

class WaylandScenario : public ::testing::Test {
protected:
    void Start(Compositor::Kind kind, bool xwayland = false, const std::vector<std::string>& options = {},
               const std::string& sway_config = "") {
        std::string why_not;
        compositor_ = Compositor::start(kind, tmp_.path(), xwayland, why_not, options, sway_config);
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
        // A crash of the saver's leaves no core file behind.
        std::vector<std::string> argv = compositor_->as_user({zembrast_binary(), "/s"}, env);
        argv.insert(argv.begin(), {"/usr/bin/prlimit", "--core=0"});
        return argv;
    }

    // Starts the saver and waits until the first output shows it.
    std::unique_ptr<Child> StartSaver() {
        auto saver = std::make_unique<Child>(Saver(), ProcessOptions{});
        EXPECT_TRUE(eventually([&] { return !saver->running() || shows_something(compositor_->shot("HEADLESS-1")); }));
        EXPECT_TRUE(saver->running());
        return saver;
    }

    // A helper that stands in for part of a lock's processes (as_holder.h),
    // as the user, on the protected control.ini; its lines to `err`.
    Child StartHolderHelper(const std::string& helper, const fs::path& err, const std::vector<std::string>& more = {}) {
        std::string holder = (fs::path(zembrast_binary()).parent_path() / "zembrast-holder").string();
        std::vector<std::string> argv{helper, holder, (windows_ / "control.ini").string()};
        argv.insert(argv.end(), more.begin(), more.end());
        ProcessOptions o;
        o.err_file = err.string();
        return Child(compositor_->as_user(argv, {{"ZEMBRAST_WINDIR", windows_.string()}}), o);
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

// The platform draws each picture in a buffer sway has let go, which lacks
// what changed since it was last shown, two pictures before: shot after
// shot, the output shows the picture whole, black all around -- no piece of
// an older one left behind, none missing.  The picture moves 40 pixels a
// step, more than its black margin, so that the one two steps before lies
// beyond what the step itself draws.  At scale 1, where the platform draws
// in the buffer itself, and at 2, where its screen is copied into one.
TEST_F(WaylandScenario, OnSwayShotAfterShotShowsThePictureWholeOnBlack) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    fs::path ini = windows_ / "control.ini";
    write_file(ini, "[ScreenSaver.ZEMBRAST]\nxVelocity=40\nSound=0\n");
    compositor_->give(ini);
    for (int scale : {1, 2}) {
        compositor_->run({*find_program("swaymsg"), "output HEADLESS-1 scale " + std::to_string(scale)});
        auto shows_picture = [&](int shot_number) {
            Image shot = compositor_->shot("HEADLESS-1");
            std::optional<Image> seen = scale == 1 ? std::optional<Image>(shot) : halved(shot);
            if (seen && seen->width > 0 && find_picture(*seen)) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "scale " << scale << ", shot " << shot_number
                                                 << ": not the picture whole on black";
        };
        auto saver = std::make_unique<Child>(Saver(), ProcessOptions{});
        ASSERT_TRUE(eventually([&] { return shows_picture(0); })) << "scale " << scale << ": the picture never came";
        for (int i = 1; i <= 25; ++i) EXPECT_TRUE(shows_picture(i));
        saver->kill(SIGTERM);
        EXPECT_EQ(saver->wait_for(kExit), 0);
    }
}

// The password's prompt, typed in and put away: what is drawn once -- the
// prompt, each letter in its field, the black where it was -- goes into
// one buffer, and into the other, which lacked it, before the next picture
// is drawn there: every shot shows the prompt whole while it is up, and
// none of it once it has gone.
TEST_F(WaylandScenario, OnSwayThePromptIsWholeWhileUpAndGoneOnceAway) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    Protect();
    auto saver = StartSaver();
    compositor_->type("a");
    // The prompt's face, the grey of buttons and dialogs.
    auto face = [](const Image& shot) { return std::count(shot.pixels.begin(), shot.pixels.end(), 0xC0C0C0u); };
    long first = 0;
    ASSERT_TRUE(eventually([&] { return (first = face(compositor_->shot("HEADLESS-1"))) > 2000; })) << "no prompt came";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Image before = compositor_->shot("HEADLESS-1");
    first = face(before);
    for (int i = 1; i <= 4; ++i) {
        compositor_->type("b");
        Image now;
        EXPECT_TRUE(eventually([&] { return (now = compositor_->shot("HEADLESS-1")).pixels != before.pixels; }))
            << "letter " << i << " not seen";
        EXPECT_GE(face(now), first * 9 / 10) << "letter " << i << ": the prompt's face is " << face(now)
                                             << " pixels, was " << first;
        before = now;
    }
    compositor_->press("Escape");
    EXPECT_TRUE(eventually([&] { return face(compositor_->shot("HEADLESS-1")) == 0; })) << "the prompt stayed";
    for (int i = 1; i <= 20; ++i) {
        long left = face(compositor_->shot("HEADLESS-1"));
        EXPECT_EQ(left, 0) << "shot " << i << " after the prompt went: " << left << " pixels of its face";
    }
    EXPECT_TRUE(saver->running());
    saver->kill(SIGKILL);
}

// The saver's picture memory shared with the compositor: the size of each
// mapping of it, as the saver's own address space lists them.
std::vector<long> shared_picture_sizes(int pid) {
    std::vector<long> sizes;
    std::istringstream maps(read_file("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:zembrast-screen") == std::string::npos) continue;
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2) sizes.push_back(static_cast<long>(to - from));
    }
    return sizes;
}

// The pictures the saver shares with the compositor, of the size given,
// read back from its memory: what it hands the compositor to show.
std::vector<Image> shared_pictures_of(int pid, int width, int height) {
    std::vector<Image> out;
    std::istringstream maps(read_file("/proc/" + std::to_string(pid) + "/maps"));
    std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        if (line.find("memfd:zembrast-screen") == std::string::npos ||
            std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2 || to - from < 4UL * width * height)
            continue;
        Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
        mem.clear();
        mem.seekg(static_cast<std::streamoff>(from));
        mem.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 4));
        if (!mem) continue;
        for (std::uint32_t& p : image.pixels) p &= 0xFFFFFF;
        out.push_back(std::move(image));
    }
    return out;
}

// sway scales buffers (wp_viewporter) and offers subsurfaces: the black
// outputs cost a pixel each, and the one showing the saver a black pixel
// too, with the picture over it in a subsurface of about its size -- of
// three outputs, no picture of an output's size is shared, nor one larger
// than a small part of it, and the black ones are black all over.
TEST_F(WaylandScenario, OnSwayTheBlackOutputsCostAPixelEachAndThePictureItsOwnSize) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    compositor_->add_output();
    compositor_->add_output();
    auto saver = StartSaver();
    EXPECT_TRUE(eventually([&] {
        return all_black(compositor_->shot("HEADLESS-2")) && all_black(compositor_->shot("HEADLESS-3"));
    })) << "the other outputs are not black all over";
    Image first = compositor_->shot("HEADLESS-1");
    long picture = 4L * first.width * first.height;
    ASSERT_GT(picture, 0);
    // A few steps of the picture, each of which may have made a buffer.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<long> sizes = shared_picture_sizes(saver->pid());
    long large = std::count_if(sizes.begin(), sizes.end(), [&](long n) { return n > picture / 16; });
    std::string listed;
    for (long n : sizes) listed += " " + std::to_string(n);
    EXPECT_EQ(large, 0) << "pictures of more than a sixteenth of an output (" << picture << " bytes) shared:" << listed;
    EXPECT_GE(sizes.size(), 4u) << "not a pixel for each output and a picture:" << listed;
    EXPECT_TRUE(find_picture(compositor_->shot("HEADLESS-1"))) << "the picture is not whole on black";
    compositor_->type("q");
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

// An output plugged in while the saver runs is covered, black; so it is
// under a protected saver's lock, whose overlays its holder keeps.
TEST_F(WaylandScenario, OnSwayAnOutputAddedWhileTheSaverRunsIsCoveredToo) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "protected" : "unprotected");
        compositor_.reset();
        Start(Compositor::Kind::Sway);
        if (IsSkipped()) return;
        if (locked) Protect();
        auto saver = StartSaver();
        compositor_->add_output();
        EXPECT_TRUE(eventually([&] { return all_black(compositor_->shot("HEADLESS-2")); }));
        EXPECT_TRUE(shows_something(compositor_->shot("HEADLESS-1")));
        saver->kill(SIGTERM);
        EXPECT_EQ(saver->wait_for(kExit), 0);
    }
}

// An output turned a quarter while the saver runs (sway's transform 90):
// the second output's overlay is black at the turned size, all of it; the
// first one turned, the picture is drawn anew at its turned size.  The same
// under a protected saver's lock, whose holder tells the drawing the new
// size.
TEST_F(WaylandScenario, OnSwayAnOutputTurnedWhileTheSaverRunsIsCoveredAtItsTurnedSize) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "protected" : "unprotected");
        compositor_.reset();
        Start(Compositor::Kind::Sway);
        if (IsSkipped()) return;
        if (locked) Protect();
        compositor_->add_output();
        auto saver = StartSaver();
        Image before = compositor_->shot("HEADLESS-2");
        ASSERT_TRUE(all_black(before));
        compositor_->run({*find_program("swaymsg"), "output HEADLESS-2 transform 90"});
        EXPECT_TRUE(eventually([&] {
            Image turned = compositor_->shot("HEADLESS-2");
            return turned.width == before.height && turned.height == before.width && all_black(turned);
        })) << "the turned output is not covered whole";
        Image first = compositor_->shot("HEADLESS-1");
        compositor_->run({*find_program("swaymsg"), "output HEADLESS-1 transform 90"});
        EXPECT_TRUE(eventually([&] {
            Image turned = compositor_->shot("HEADLESS-1");
            return turned.width == first.height && turned.height == first.width && shows_something(turned) &&
                   !shows_terminal(turned);
        })) << "the turned first output does not show the saver";
        // A protected saver's drawing is told the first output's new size by
        // its holder, and draws in buffers of it (a mapping's size is whole pages).
        if (locked) {
            compositor_->run({*find_program("swaymsg"), "output HEADLESS-1 mode 800x600"});
            long bytes = (800L * 600 * 4 + 4095) / 4096 * 4096;
            EXPECT_TRUE(eventually([&] {
                std::vector<long> sizes = shared_picture_sizes(Drawing(*saver));
                return std::count(sizes.begin(), sizes.end(), bytes) == 2;
            })) << "the drawing's buffers are not of the output's new size";
        }
        saver->kill(SIGTERM);
        EXPECT_EQ(saver->wait_for(kExit), 0);
    }
}

// An output that goes away takes its overlay with it; the saver runs on,
// on the first, and a key still ends it (a protected one's lock goes on
// too, until a signal ends it).  Headless sway 1.7 cannot unplug one (it
// keeps a disabled output): the saver runs on a sway nested in the
// headless one, whose second output, a window of the host's, is closed.
TEST_F(WaylandScenario, OnSwayAnOutputThatGoesAwayLeavesTheSaverRunningOnTheOthers) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "protected" : "unprotected");
        compositor_.reset();
        Start(Compositor::Kind::Sway);
        if (IsSkipped()) return;
        std::string why_not;
        std::unique_ptr<Compositor> host = std::move(compositor_);
        compositor_ = Compositor::start(Compositor::Kind::Sway, tmp_ / (locked ? "nested-locked" : "nested"), false,
                                        why_not, {}, "", host.get());
        ASSERT_TRUE(compositor_) << why_not;
        compositor_->keep_keyboard();
        if (locked) Protect();
        auto outputs = [&] { return compositor_->run({*find_program("swaymsg"), "-t", "get_outputs"}).out; };
        ASSERT_NE(outputs().find("\"WL-2\""), std::string::npos) << "the nested sway has no second output";
        Child saver(Saver(), ProcessOptions{});
        EXPECT_TRUE(eventually([&] { return !saver.running() || shows_something(compositor_->shot("WL-1")); }));
        EXPECT_TRUE(eventually([&] { return !saver.running() || all_black(compositor_->shot("WL-2")); }));
        ASSERT_TRUE(saver.running());
        host->run({*find_program("swaymsg"), "[title=\"wlroots - WL-2\"] kill"});
        ASSERT_TRUE(eventually([&] { return outputs().find("\"WL-2\"") == std::string::npos; }))
            << "the second output did not go: " << outputs();
        EXPECT_FALSE(saver.wait_for(std::chrono::seconds(1)).has_value()) << "the saver ended with the output";
        EXPECT_TRUE(shows_something(compositor_->shot("WL-1")));
        if (locked) saver.kill(SIGTERM);
        else compositor_->type("q");
        EXPECT_EQ(saver.wait_for(kExit), 0);
        compositor_.reset();  // before its host
    }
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
// its screen is half the output's -- a protected saver's too, which its
// holder tells the size before it draws.
TEST_F(WaylandScenario, OnSwayTheOutputsScaleIsThePlatformsScale) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "protected" : "unprotected");
        compositor_.reset();
        Start(Compositor::Kind::Sway);
        if (IsSkipped()) return;
        if (locked) Protect();
        compositor_->run({*find_program("swaymsg"), "output HEADLESS-1 scale 2"});
        fs::path trace = tmp_ / "home" / (locked ? "locked-trace.txt" : "trace.txt");
        std::map<std::string, std::string> env = {{"ZEMBRAST_TRACE", trace.string()},
                                                  {"ZEMBRAST_WINDIR", windows_.string()}};
        Child saver(compositor_->as_user({zembrast_binary(), "/s"}, env), ProcessOptions{});
        // The picture whole, in whole pixels of two by two, where the motion
        // puts it on a screen of 640 x 360 (once it has come in from the left).
        std::vector<Place> inside;
        for (Place p : default_motion(640, 360))
            if (p.x >= 0 && p.y >= 0 && p.x + kPictureSize <= 640 && p.y + kPictureSize <= 360) inside.push_back(p);
        Image shot;
        EXPECT_TRUE(eventually([&] {
            shot = compositor_->shot("HEADLESS-1");
            std::optional<Image> half = halved(shot);
            return half && half->width == 640 && find_picture(*half, inside).has_value();
        })) << "no picture of the output (" << shot.width << " x " << shot.height
            << ") shows the picture whole at twice its size where the platform drew it";
        saver.kill(SIGTERM);
        EXPECT_EQ(saver.wait_for(kExit), 0);
        std::string t = read_file(trace);
        EXPECT_NE(t.find("GetSystemMetrics 0 -> 640\n"), std::string::npos) << t.substr(0, 400);
        EXPECT_NE(t.find("GetSystemMetrics 1 -> 360\n"), std::string::npos);
    }
}

// A bar of sway's (swaybar, magenta, at the top, keeping its room from
// windows) is not seen over the saver nor over the lock: the output is black
// but for the picture, where the motion puts it on the whole output.
TEST_F(WaylandScenario, OnSwayABarIsNotSeenOverTheSaverNorTheLock) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    if (!find_program("swaybar")) GTEST_SKIP() << "swaybar is not installed: the test of a bar skips";
    Start(Compositor::Kind::Sway, false, {},
          "bar {\n  swaybar_command " + *find_program("swaybar") +
              "\n  tray_output none\n  position top\n  height 40\n  status_command echo bar\n"
              "  colors {\n    background #ff00ff\n    statusline #ff00ff\n  }\n}\n");
    if (IsSkipped()) return;
    ASSERT_TRUE(eventually([&] { return shows_terminal(compositor_->shot("HEADLESS-1")); }))
        << "the bar is not seen to begin with";
    for (bool locked : {false, true}) {
        if (locked) Protect();
        Child saver(Saver(), ProcessOptions{});
        Image shot;
        EXPECT_TRUE(eventually([&] {
            shot = compositor_->shot("HEADLESS-1");
            return !saver.running() || find_picture(shot, default_motion(shot.width, shot.height)).has_value();
        })) << (locked ? "the lock" : "the saver") << " is not black but for the picture over the whole output ("
            << shot.width << " x " << shot.height << ")" << (shows_terminal(shot) ? ": the bar is seen" : "");
        EXPECT_TRUE(saver.running());
        if (locked) {
            compositor_->type("a");
            compositor_->type("secret");
            compositor_->press("Return");
        } else {
            compositor_->type("q");
        }
        EXPECT_EQ(saver.wait_for(kExit), 0);
    }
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
// binding), and the password typed after one still ends the run -- but for
// a binding made with --locked, which sway runs while the screen is locked:
// that is what --locked is for (volume keys, say).
TEST_F(WaylandScenario, OnSwayTheLockKeepsTheCompositorsKeyBindingsFromFiringButThoseMadeForALockedScreen) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    fs::path fired = tmp_ / "home" / "fired", locked = tmp_ / "home" / "fired-locked";
    compositor_->run({*find_program("swaymsg"), "bindsym Ctrl+Alt+t exec touch " + fired.string()});
    compositor_->run({*find_program("swaymsg"), "bindsym --locked Ctrl+Alt+u exec touch " + locked.string()});
    auto chord = [&](const char* key) {
        compositor_->run({*find_program("wtype"), "-M", "ctrl", "-M", "alt", key, "-m", "alt", "-m", "ctrl"});
    };
    chord("t");
    chord("u");
    ASSERT_TRUE(eventually([&] { return fs::exists(fired) && fs::exists(locked); }))
        << "the bindings do not fire to begin with";
    fs::remove(fired);
    fs::remove(locked);
    Protect();
    auto saver = StartSaver();
    chord("t");  // brings the prompt, and types nothing: Ctrl and Alt are down
    chord("u");
    compositor_->type("secret");
    compositor_->press("Return");
    EXPECT_EQ(saver->wait_for(kExit), 0);
    // The keys came in order: the binding, had it fired, would have by now.
    EXPECT_FALSE(fs::exists(fired)) << "the compositor ran its binding while the screen was locked";
    EXPECT_TRUE(fs::exists(locked)) << "the binding made for a locked screen did not run while it was locked";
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

// Another program's overlay made before the lock, which sway 1.7 stacks
// above the lock's and gives the keyboard -- asking for it at once, or (a
// sleeper) see-through and keyboard-less until after the lock is up: no
// lock is claimed then; the saver ends with 2 and says why, the sleeper's
// within a second or so of its waking.
TEST_F(WaylandScenario, OnSwayAnOverlayMadeBeforeTheLockThatTakesTheKeyboardEndsItWithALine) {
    for (bool sleeper : {false, true}) {
        compositor_.reset();
        Start(Compositor::Kind::Sway);
        if (IsSkipped()) return;
        fs::path keys = tmp_ / "home" / "overlay.keys";
        fs::remove(keys.string() + ".ready");
        write_file(keys, "");
        compositor_->give(keys);
        compositor_->give(keys.parent_path());
        std::vector<std::string> argv = {WL_OVERLAY, "--keys", keys.string(), "--colour", "123456"};
        if (sleeper) argv.insert(argv.end(), {"--wake-after", "2000"});
        Child other(compositor_->as_user(argv), ProcessOptions{});
        ASSERT_TRUE(eventually([&] { return fs::exists(keys.string() + ".ready"); })) << "the other overlay is not up";
        Protect();
        ProcessOptions o;
        o.err_file = (tmp_ / "saver.err").string();
        // Detached, as swayidle's before-sleep runs it: the command says so
        // too, and never that the lock is up.
        if (!sleeper) {
            ProcessOptions detached;
            detached.timeout = std::chrono::seconds(10);
            ProcessResult r = run_process(Saver({{"ZEMBRAST_DETACH", "1"}}), detached);
            EXPECT_EQ(r.status, 2) << r.err;
        }
        Child saver(Saver(), o);
        if (sleeper) {
            EXPECT_FALSE(saver.wait_for(std::chrono::milliseconds(1500)).has_value())
                << "the lock ended before the sleeper woke: " << read_file(o.err_file);
            ASSERT_TRUE(eventually([&] { return read_file(keys.string() + ".ready").find("awake") != std::string::npos; }));
        }
        EXPECT_EQ(saver.wait_for(std::chrono::seconds(5)), 2) << (sleeper ? "the sleeper" : "the overlay");
        EXPECT_EQ(read_file(o.err_file),
                  "zembrast: another program's surface is over the lock and holds the keyboard (an overlay it made "
                  "before the saver's); the screen is not locked\n")
            << (sleeper ? "the sleeper" : "the overlay");
        other.kill(SIGTERM);
    }
}

// A second seat that takes every keyboard (sway's `seat seat1 attach *`,
// made while the saver runs): its keys reach the saver, the password too.
TEST_F(WaylandScenario, OnSwayASecondSeatsKeyboardTypesThePassword) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    if (!find_program("foot")) GTEST_SKIP() << "foot is not installed: the test of a second seat skips";
    fs::path terminal = StartTerminal("terminal");
    Protect();
    auto saver = StartSaver();
    compositor_->run({*find_program("swaymsg"), "seat seat1 attach '*'"});
    compositor_->run({*find_program("swaymsg"), "seat seat1 fallback true"});
    compositor_->type("a");
    compositor_->type("secret");
    compositor_->press("Return");
    EXPECT_EQ(saver->wait_for(kExit), 0) << "the password typed on the second seat did not end the lock";
    EXPECT_EQ(read_file(terminal), "");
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

// A signal ends a protected saver on sway 1.7 too, where the lock is the
// input inhibitor, which goes with its client: the user is told the screen
// is no longer locked, and the keys go where they went before.
TEST_F(WaylandScenario, OnSwayASignalEndsAProtectedSaverAndSaysTheScreenIsNoLongerLocked) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    Protect();
    ProcessOptions o;
    o.err_file = (tmp_ / "saver.err").string();
    Child saver(Saver(), o);
    ASSERT_TRUE(eventually([&] { return !saver.running() || shows_something(compositor_->shot("HEADLESS-1")); }));
    ASSERT_TRUE(saver.running()) << read_file(o.err_file);
    saver.kill(SIGTERM);
    EXPECT_EQ(saver.wait_for(kExit), 0);
    EXPECT_EQ(read_file(o.err_file), "zembrast: ended by a signal; the screen is no longer locked\n");
}

// What is left of a protected saver on sway 1.7 once the process that
// draws it is killed, crashes or is stopped, as the terminal focused before
// sees it.  The lock -- the overlays and the input inhibitor -- is its
// holder's, the saver's own process: the outputs go black, no key reaches
// the terminal, the holder says one line and starts the drawing again, and
// the password typed then ends the lock.  (A stopped drawing leaves what it
// is sent unread: five seconds later the holder ends it too.)  The holder
// itself killed takes the inhibitor with it: the desktop shows and the
// keys go to the terminal again, as for any locker on sway 1.7; stopped,
// it holds, and the keys typed meanwhile wait for it.
TEST_F(WaylandScenario, OnSwayALockWhoseDrawingIsKilledCrashesOrStopsStaysLockedAndItsHolderKilledOpensTheDesktop) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    if (!find_program("foot")) GTEST_SKIP() << "foot is not installed: the test of a lock's end skips";
    if (!find_program("gdb")) GTEST_SKIP() << "gdb is not installed: the test of a lock's end skips";
    for (std::string end : {"killed", "crashed", "stopped", "holder stopped", "holder killed"}) {
        SCOPED_TRACE(end);
        compositor_.reset();
        terminals_.clear();
        Start(Compositor::Kind::Sway);
        if (IsSkipped()) return;
        fs::path terminal = StartTerminal("terminal");
        Protect();
        ProcessOptions o;
        o.err_file = (tmp_ / ("saver-" + std::to_string(end.size()) + ".err")).string();
        Child saver(Saver(), o);
        ASSERT_TRUE(eventually([&] { return !saver.running() || shows_something(compositor_->shot("HEADLESS-1")); }));
        ASSERT_TRUE(saver.running()) << read_file(o.err_file);
        compositor_->type("leak");
        ASSERT_EQ(read_file(terminal), "") << "the lock let a key through before it ended";
        if (end == "holder stopped") {
            // The overlays and the inhibitor stay: the keys typed meanwhile
            // wait for the holder, and the password ends the lock once it
            // goes on.
            saver.kill(SIGSTOP);
            compositor_->run({*find_program("swaymsg"), "[app_id=terminal] focus"});
            compositor_->type("leak");
            EXPECT_FALSE(shows_terminal(compositor_->shot("HEADLESS-1"))) << "the desktop shows";
            compositor_->press("Escape");
            compositor_->type("a");
            compositor_->type("secret");
            compositor_->press("Return");
            EXPECT_FALSE(saver.wait_for(std::chrono::milliseconds(300)).has_value());
            saver.kill(SIGCONT);
            EXPECT_EQ(saver.wait_for(kExit), 0) << "the password typed while the holder was stopped did not end it";
            EXPECT_EQ(read_file(terminal), "") << "a key reached the terminal while the holder was stopped";
            continue;
        }
        if (end == "holder killed") {
            saver.kill(SIGKILL);
            EXPECT_EQ(saver.wait_for(kExit).value_or(-1), 128 + SIGKILL);
            EXPECT_TRUE(eventually([&] { return shows_terminal(compositor_->shot("HEADLESS-1")); }))
                << "the desktop does not show";
            compositor_->type("open");
            EXPECT_TRUE(eventually([&] { return read_file(terminal) == "open"; })) << read_file(terminal);
            continue;
        }
        int drawing = Drawing(saver);
        ASSERT_GT(drawing, 0) << "the saver draws in no process of its own";
        if (end == "killed") ASSERT_EQ(::kill(drawing, SIGKILL), 0);
        else if (end == "crashed") crash(drawing);
        else ASSERT_EQ(::kill(drawing, SIGSTOP), 0);
        if (end == "stopped") compositor_->type("x");  // left unread: the holder's patience runs
        // Covered while no drawing draws: never the desktop, and the keys
        // go nowhere but the lock.
        bool seen = false;
        int next = -1;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < until && !seen) {
            // The new drawing first, then the picture: one taken before the
            // old drawing's was cleared is not the new one's.
            next = Drawing(saver);
            Image shot = compositor_->shot("HEADLESS-1");
            ASSERT_FALSE(shows_terminal(shot)) << "the desktop shows";
            compositor_->run({*find_program("swaymsg"), "[app_id=terminal] focus"});
            compositor_->type("leak");
            seen = next > 0 && next != drawing && shows_something(shot);
        }
        ASSERT_TRUE(seen) << "the drawing was not started again: " << read_file(o.err_file);
        EXPECT_TRUE(saver.running());
        EXPECT_NE(read_file(o.err_file).find("; the screen stays locked, and the saver starts again\n"), std::string::npos)
            << read_file(o.err_file);
        compositor_->press("Escape");
        compositor_->type("a");
        compositor_->type("secret");
        compositor_->press("Return");
        EXPECT_EQ(saver.wait_for(kExit), 0) << "the password did not end the lock: " << read_file(o.err_file);
        EXPECT_EQ(read_file(terminal), "") << "a key reached the terminal while the lock's drawing was gone";
    }
}

// The drawing fails again and again (killed three times in a minute): the
// holder stops starting it, says so, and takes the password itself on the
// black outputs -- a field, a dot a character -- and the right one ends
// the lock.  The desktop never shows, and no key reaches the terminal.
TEST_F(WaylandScenario, OnSwayADrawingThatFailsAgainAndAgainLeavesThePasswordToTheHolder) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    if (!find_program("foot")) GTEST_SKIP() << "foot is not installed: the test of the holder's prompt skips";
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    fs::path terminal = StartTerminal("terminal");
    Protect();
    ProcessOptions o;
    o.err_file = (tmp_ / "saver.err").string();
    Child saver(Saver(), o);
    ASSERT_TRUE(eventually([&] { return !saver.running() || shows_something(compositor_->shot("HEADLESS-1")); }));
    ASSERT_TRUE(saver.running()) << read_file(o.err_file);
    int drawing = Drawing(saver);
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(drawing, 0) << "no drawing to end, after " << i << " ended";
        ASSERT_EQ(::kill(drawing, SIGKILL), 0);
        if (i < 2) drawing = DrawingAfter(saver, drawing);
    }
    EXPECT_TRUE(eventually([&] {
        return read_file(o.err_file).find("3 times in a minute; the screen stays locked: type the password on the black "
                                          "screen and press Enter") != std::string::npos;
    })) << read_file(o.err_file);
    EXPECT_EQ(Drawing(saver), -1) << "the drawing was started a fourth time";
    int field = -1;
    ASSERT_TRUE(eventually([&] { return (field = field_pixels(compositor_->shot("HEADLESS-1"))) > 0; }))
        << "no field on a black screen";
    compositor_->run({*find_program("swaymsg"), "[app_id=terminal] focus"});
    compositor_->type("secret");
    EXPECT_TRUE(eventually([&] { return field_pixels(compositor_->shot("HEADLESS-1")) > field; })) << "no dots for what was typed";
    compositor_->press("Return");
    EXPECT_EQ(saver.wait_for(kExit), 0) << "the right password did not end the lock: " << read_file(o.err_file);
    EXPECT_TRUE(eventually([&] { return shows_terminal(compositor_->shot("HEADLESS-1")); }));
    EXPECT_EQ(read_file(terminal), "");
}

// A drawing that passes its holder a memory file it may cut short (not
// sealed against shrinking), and cuts it short under the compositor once
// it is shown: sway would end the holder's connection at its next read of
// it, and the lock with it.  The holder takes no such file: the drawing is
// ended as one that said what it cannot say, started again, and after
// three the holder takes the password itself; the desktop never shows.
TEST_F(WaylandScenario, OnSwayADrawingThatPassesAMemoryFileItMayCutShortIsEndedAndTheLockHolds) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    if (!find_program("foot")) GTEST_SKIP() << "foot is not installed: the test of a drawing's memory skips";
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    fs::path terminal = StartTerminal("terminal");
    Protect();
    ProcessOptions o;
    o.err_file = (tmp_ / "holder.err").string();
    Child locker = StartHolderHelper(BAD_DRAWING, o.err_file);
    ASSERT_TRUE(eventually([&] { return !locker.running() || !shows_terminal(compositor_->shot("HEADLESS-1")); }));
    bool prompt = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
         !prompt && std::chrono::steady_clock::now() < until;) {
        ASSERT_TRUE(locker.running()) << read_file(o.err_file);
        Image shot = compositor_->shot("HEADLESS-1");
        ASSERT_FALSE(shows_terminal(shot)) << "the desktop shows: " << read_file(o.err_file);
        prompt = read_file(o.err_file).find("3 times in a minute") != std::string::npos;
    }
    ASSERT_TRUE(prompt) << read_file(o.err_file);
    EXPECT_NE(read_file(o.err_file).find("the saver's drawing said what it cannot say; it is ended\n"), std::string::npos)
        << read_file(o.err_file);
    // Nothing of the drawing's is shown: black but for the holder's field.
    EXPECT_TRUE(eventually([&] { return field_on_black(compositor_->shot("HEADLESS-1")); })) << "no field on a black screen";
    compositor_->run({*find_program("swaymsg"), "[app_id=terminal] focus"});
    compositor_->type("secret");
    compositor_->press("Return");
    EXPECT_EQ(locker.wait_for(kExit), 0) << read_file(o.err_file);
    EXPECT_EQ(read_file(terminal), "");
}

// A first drawing of the sway lock's holder that never asks for the lock
// (stopped or hung as it starts): some seconds later the holder ends it and
// takes the lock alone -- its overlays, the keyboard -- and the password
// at its own prompt on black; the desktop is not seen, nor given a key.
TEST_F(WaylandScenario, OnSwayAFirstDrawingThatNeverAsksForTheLockLeavesThePasswordToTheHolder) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    if (!find_program("foot")) GTEST_SKIP() << "foot is not installed: the test of a first drawing that never asks skips";
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    fs::path terminal = StartTerminal("terminal");
    Protect();
    ProcessOptions o;
    o.err_file = (tmp_ / "holder.err").string();
    fs::path told = tmp_ / "home" / "told";
    Child locker = StartHolderHelper(NEVER_ASKS, o.err_file, {"--wayland", "--told", told.string()});
    const std::string line = "zembrast: the saver's drawing has not asked for the lock in 10 seconds (stopped or "
                             "hung); it is ended; the screen stays locked: type the password on the black screen and "
                             "press Enter\n";
    ASSERT_TRUE(eventually([&] { return read_file(o.err_file) == line || !locker.running(); }) && locker.running())
        << "the holder did not lock the screen alone: " << read_file(o.err_file);
    EXPECT_TRUE(eventually([&] { return field_on_black(compositor_->shot("HEADLESS-1")); }))
        << "no field on a black screen: " << read_file(o.err_file);
    EXPECT_TRUE(eventually([&] { return read_file(told) == "S"; })) << "a caller waiting for the lock is never told";
    compositor_->run({*find_program("swaymsg"), "[app_id=terminal] focus"});
    compositor_->type("wrong");
    compositor_->press("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(locker.running()) << "a wrong password ended the lock";
    compositor_->type("secret");
    compositor_->press("Return");
    EXPECT_EQ(locker.wait_for(kExit), 0) << read_file(o.err_file);
    EXPECT_EQ(read_file(terminal), "");
}

// The same holder where another program's overlay, made before the lock,
// is over it and holds the keyboard: the holder's lock alone is no lock
// either -- the run ends with 2 and says so, and a caller waiting for the
// lock (ZEMBRAST_DETACH's) is never told it is up.
TEST_F(WaylandScenario, OnSwayTheHoldersLockAloneUnderAnotherOverlayIsToldToNoOne) {
    Start(Compositor::Kind::Sway);
    if (IsSkipped()) return;
    fs::path keys = tmp_ / "home" / "overlay.keys";
    write_file(keys, "");
    compositor_->give(keys);
    compositor_->give(keys.parent_path());
    Child other(compositor_->as_user({WL_OVERLAY, "--keys", keys.string(), "--colour", "123456"}), ProcessOptions{});
    ASSERT_TRUE(eventually([&] { return fs::exists(keys.string() + ".ready"); })) << "the other overlay is not up";
    Protect();
    fs::path told = tmp_ / "home" / "told";
    fs::path err = tmp_ / "holder.err";
    Child locker = StartHolderHelper(NEVER_ASKS, err, {"--wayland", "--told", told.string()});
    EXPECT_EQ(locker.wait_for(std::chrono::seconds(15)), 2) << read_file(err);
    EXPECT_NE(read_file(err).find("zembrast: another program's surface is over the lock and holds the keyboard"),
              std::string::npos)
        << read_file(err);
    EXPECT_EQ(read_file(told), "") << "the caller was told the lock is up: " << read_file(err);
    other.kill(SIGTERM);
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

// README's swayidle recipe, as written but for its times (shortened where a
// test is to see them pass) and `zembrast` found on PATH: run by sh as
// sway's exec runs it, on the system bus of the test's logind, the saver
// of the recipe writing its trace to `trace`.
class SwayidleRecipe : public WaylandScenario {
protected:
    void SetUp() override {
        Start(Compositor::Kind::Sway);
        if (IsSkipped()) return;
        for (const char* p : {"swayidle", "foot"})
            if (!find_program(p)) GTEST_SKIP() << p << " is not installed: the test of swayidle's recipe skips";
        recipe_ = readme_recipe("exec swayidle ");
        ASSERT_NE(recipe_, "") << "README gives no swayidle recipe";
        bin_ = tmp_ / "home" / "bin";
        fs::create_directories(bin_);
        fs::create_symlink(zembrast_binary(), bin_ / "zembrast");
        write_file(bin_ / "swaymsg", "#!/bin/sh\necho \"$*\" >> " + (bin_ / "told").string() + "\nexec " +
                                         *find_program("swaymsg") + " \"$@\"\n");
        ::chmod((bin_ / "swaymsg").c_str(), 0755);
        write_file(bin_ / "told", "");
        compositor_->give(bin_);
        compositor_->give(bin_ / "told");
        std::string why_not;
        logind_ = FakeLogind::start(tmp_ / "logind", why_not);
        if (!logind_) GTEST_SKIP() << why_not << ": the test of swayidle's recipe skips";
    }

    void TearDown() override { idle_.reset(); }

    void RunRecipe(const std::string& recipe) {
        ASSERT_NE(recipe, "") << "README's swayidle recipe is not as the test knows it: " << recipe_;
        idle_ = std::make_unique<Child>(
            compositor_->as_user({"/bin/sh", "-c", recipe},
                                 {{"DBUS_SYSTEM_BUS_ADDRESS", logind_->bus_address()},
                                  {"PATH", bin_.string() + ":/usr/bin:/bin"},
                                  {"ZEMBRAST_WINDIR", windows_.string()},
                                  {"ZEMBRAST_TRACE", (windows_ / "trace").string()}}),
            ProcessOptions{});
    }

    std::string Trace() { return read_file(windows_ / "trace"); }

    // What the recipe has told sway with swaymsg, a line each: the test's
    // swaymsg, first on PATH, writes it down before it does it.  (sway's
    // headless outputs cannot be powered off: their power is not seen.)
    std::string Told() { return read_file(bin_ / "told"); }

    std::string recipe_;
    fs::path bin_;
    std::unique_ptr<FakeLogind> logind_;
    std::unique_ptr<Child> idle_;
};

// The saver of the idle timeout returns once it is up, so that swayidle's
// next timeout (the monitors' power) comes while it runs; a key ends it and
// powers the monitors again.
TEST_F(SwayidleRecipe, TheMonitorsPowerOffOnTimeWhileTheSaverRuns) {
    RunRecipe(recipe_with(recipe_, {{"timeout 300", "timeout 1"}, {"timeout 600", "timeout 3"}}));
    ASSERT_TRUE(eventually([&] { return shows_something(compositor_->shot("HEADLESS-1")); }))
        << "the idle timeout did not bring the saver up";
    EXPECT_TRUE(eventually([&] { return Told().find("output * dpms off\n") != std::string::npos; }))
        << "the monitors' timeout did not come while the saver ran";
    EXPECT_EQ(Trace().find("PostQuitMessage"), std::string::npos) << "the saver ended before the monitors went off";
    compositor_->press("Return");
    EXPECT_TRUE(eventually([&] { return Trace().find("PostQuitMessage 0") != std::string::npos; }))
        << "a key did not end the saver";
    EXPECT_TRUE(eventually([&] { return Told().find("output * dpms on\n") != std::string::npos; }))
        << "the monitors were not powered again after the key";
}

// Before the system sleeps: the sleep waits for the recipe's locker to
// return, and it returns once the lock is held, which then lasts until the
// password.  The machine runs no logind: the test's own speaks its part.
TEST_F(SwayidleRecipe, TheSleepGoesOnOnlyOnceTheDetachedLockIsHeld) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Protect();
    fs::path terminal = StartTerminal("terminal");
    RunRecipe(recipe_);
    ASSERT_TRUE(logind_->seen("inhibited")) << "swayidle took no sleep inhibitor";
    logind_->sleep();
    ASSERT_TRUE(logind_->seen("released")) << "swayidle never let the sleep go on";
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
    fs::path trace = tmp_ / "home" / "trace";
    write_file(trace, "");
    compositor_->give(trace);
    Child saver(Saver({{"ZEMBRAST_TRACE", trace.string()}}), ProcessOptions{});
    // weston's screenshooter shows a full-screen client black, drawn or
    // not: what it is given to show is read back from the saver instead --
    // a picture of the screen's size (weston's, as the saver was told it),
    // black but for the emblem where the motion puts it.
    EXPECT_TRUE(eventually([&] { return !saver.running() || read_file(trace).find("SetTimer") != std::string::npos; }));
    const Image shot = compositor_->shot("");
    ASSERT_GT(shot.width, 0) << "no screenshot of weston";
    EXPECT_NE(read_file(trace).find("GetSystemMetrics 0 -> " + std::to_string(shot.width) + "\n"), std::string::npos);
    EXPECT_TRUE(eventually([&] {
        for (const Image& shown : shared_pictures_of(saver.pid(), shot.width, shot.height))
            if (find_picture(shown, default_motion(shot.width, shot.height))) return true;
        return !saver.running();
    })) << "the saver hands weston no picture of the emblem";
    EXPECT_FALSE(saver.wait_for(std::chrono::seconds(1)).has_value()) << "the unprotected saver ended";
    saver.kill(SIGTERM);
    EXPECT_EQ(saver.wait_for(kExit), 0);
}

// weston offers no lock: the unprotected saver is a full-screen window,
// which weston's screenshooter shows black.  Killed, or crashed by a fault
// of its own, it goes and weston's desktop shows again; stopped, its window
// stays over the desktop until it goes on.  (Headless weston has no seat:
// no key is typed here.)
TEST_F(WaylandScenario, OnWestonASaverKilledOrCrashedLeavesTheDesktopAndOneStoppedStaysOverIt) {
    if (!find_program("gdb")) GTEST_SKIP() << "gdb is not installed: the test of a saver's end skips";
    Start(Compositor::Kind::Weston);
    if (IsSkipped()) return;
    ASSERT_TRUE(eventually([&] { return shows_something(compositor_->shot("")); }))
        << "weston's desktop is not seen to begin with";
    for (const char* end : {"killed", "crashed", "stopped"}) {
        SCOPED_TRACE(end);
        Child saver(Saver(), ProcessOptions{});
        ASSERT_TRUE(eventually([&] { return !saver.running() || all_black(compositor_->shot("")); }))
            << "the saver is not over the desktop";
        ASSERT_TRUE(saver.running());
        if (std::string(end) == "stopped") {
            saver.kill(SIGSTOP);
            EXPECT_FALSE(saver.wait_for(std::chrono::milliseconds(500)).has_value());
            EXPECT_TRUE(all_black(compositor_->shot(""))) << "the desktop shows while the saver is stopped";
            saver.kill(SIGCONT);
            saver.kill(SIGTERM);
            EXPECT_EQ(saver.wait_for(kExit), 0);
            continue;
        }
        if (std::string(end) == "killed") saver.kill(SIGKILL);
        else crash(saver.pid());
        EXPECT_TRUE(saver.wait_for(kExit).has_value());
        EXPECT_TRUE(eventually([&] { return shows_something(compositor_->shot("")); })) << "the desktop does not show";
    }
}

// An output turned a quarter: the saver's full-screen window is of the
// size weston gives it (the output seen the other way round), and runs.
TEST_F(WaylandScenario, OnWestonARotatedOutputHasTheSaverInFullScreenOfTheTurnedSize) {
    Start(Compositor::Kind::Weston, false, {"--width=1024", "--height=768", "--transform=rotate-90"});
    if (IsSkipped()) return;
    ProcessOptions o;
    o.err_file = (tmp_ / "saver.err").string();
    fs::path trace = tmp_ / "home" / "trace";
    write_file(trace, "");
    compositor_->give(trace);
    Child saver(Saver({{"ZEMBRAST_TRACE", trace.string()}}), o);
    EXPECT_TRUE(eventually([&] { return !saver.running() || read_file(trace).find("SetTimer") != std::string::npos; }));
    EXPECT_FALSE(saver.wait_for(std::chrono::seconds(1)).has_value()) << read_file(o.err_file);
    EXPECT_NE(read_file(trace).find("GetSystemMetrics 0 -> 768\n"), std::string::npos) << read_file(trace).substr(0, 400);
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
        starts("the tests' session-lock compositor", "lock_compositor");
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
            o.err_file = (tmp_ / "saver.err").string();
            Child saver({zembrast_binary(), "/s"}, o);
            EXPECT_TRUE(eventually([&] { return read_file(log).find("typed") != std::string::npos; }));
            // A password taken for the right one would end the run now.
            EXPECT_FALSE(saver.wait_for(std::chrono::seconds(1)).has_value()) << "the saver ended by itself";
            saver.kill(SIGTERM);
            r.status = saver.wait_for(kExit).value_or(-1);
            r.err = read_file(o.err_file);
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

// An output unplugged while locked: its wl_output is released, its lock
// surface goes, and the lock holds on the others -- the first output's too, where the screen was,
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
                            "\nreleased " + g + "\ndropped " + g + "\ntyped\nunlocked\ngone\n")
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
    EXPECT_EQ(r.err, "zembrast: ended by a signal; the session stays locked until a screen locker unlocks it\n");
    EXPECT_EQ(seen.find("unlocked"), std::string::npos) << seen;
    EXPECT_NE(seen.find("locked\n"), std::string::npos) << seen;
}

// The compositor's lock outlives the saver: killed, or crashed by a fault
// of its own, the saver gives nothing back (nothing of it runs after), and
// the compositor keeps the session locked.  Stopped, it keeps the lock too,
// and the keys typed meanwhile, the password among them, wait for it: they
// end the lock once it goes on.
TEST_F(SessionLock, ALockerKilledOrCrashedLeavesTheSessionLockedAndOneStoppedTakesThePasswordWhenItGoesOn) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    if (!find_program("gdb")) GTEST_SKIP() << "gdb is not installed: the test of a lock's end skips";
    for (const char* end : {"killed", "crashed", "stopped"}) {
        SCOPED_TRACE(end);
        fs::path log = tmp_ / "compositor.log";
        fs::remove(log);
        starts("the tests' session-lock compositor", "lock_compositor");
        ProcessOptions env;
        env.env["XDG_RUNTIME_DIR"] = tmp_.path().string();
        Child compositor({LOCK_COMPOSITOR, "--socket", "lock-0", "--log", log.string(), "--type", "asecret\\",
                          "--type-on-usr1"},
                         env);
        ASSERT_TRUE(eventually([&] { return fs::exists(log) && read_file(log).find("ready") != std::string::npos; }));
        ProcessOptions o;
        o.env = run_environment(tmp_.path());
        o.env["ZEMBRAST_BACKEND"] = "";
        o.env["WAYLAND_DISPLAY"] = "lock-0";
        Child saver({"/usr/bin/prlimit", "--core=0", zembrast_binary(), "/s"}, o);
        ASSERT_TRUE(eventually([&] { return read_file(log).find("locked\n") != std::string::npos; })) << read_file(log);
        if (std::string(end) == "stopped") {
            saver.kill(SIGSTOP);
            compositor.kill(SIGUSR1);
            ASSERT_TRUE(eventually([&] { return read_file(log).find("typed\n") != std::string::npos; }));
            EXPECT_FALSE(compositor.wait_for(std::chrono::milliseconds(300)).has_value()) << read_file(log);
            saver.kill(SIGCONT);
            EXPECT_EQ(saver.wait_for(kExit), 0);
            EXPECT_TRUE(compositor.wait_for(kExit).has_value());
            EXPECT_EQ(read_file(log), "ready\nlock\nsurface 1\nshown 1 800x600\nlocked\ntyped\nunlocked\ngone\n");
            continue;
        }
        if (std::string(end) == "killed") saver.kill(SIGKILL);
        else crash(saver.pid());
        int status = saver.wait_for(kExit).value_or(-1);
        if (std::string(end) == "killed") EXPECT_EQ(status, 128 + SIGKILL);
        else EXPECT_TRUE(status == 128 + SIGSEGV || (ZEMBRAST_SANITIZED && status > 0)) << status;
        EXPECT_TRUE(compositor.wait_for(kExit).has_value());
        EXPECT_EQ(read_file(log), "ready\nlock\nsurface 1\nshown 1 800x600\nlocked\nstill locked\ngone\n");
    }
}

// The compositor changes the output's mode while locked, or its outputs
// are of scale 2: the saver's buffers are of the size configured (at
// scale 2, twice the lock surface's, of buffer scale 2) -- a wrong one is
// a protocol error -- and the password still unlocks.
TEST_F(SessionLock, TheLockFollowsAReconfigureAndAnOutputsScale) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    struct Row {
        std::vector<std::string> args;
        std::string seen;
    };
    const Row rows[] = {
        {{"--output", "640x480", "--reconfigure-when-locked", "800x600"},
         "ready\nlock\nsurface 1\nshown 1 640x480\nlocked\nreconfigured 1 800x600\nresized 1 800x600\ntyped\n"
         "unlocked\ngone\n"},
        {{"--output", "1280x960", "--scale", "2"},
         "ready\nlock\nsurface 1\nshown 1 1280x960 scale 2\nlocked\ntyped\nunlocked\ngone\n"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--type", "asecret\\"});
        std::string seen;
        ProcessResult r = Run(args, seen, false, {{"ZEMBRAST_SCALE", "auto"}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(seen, row.seen) << row.args[2];
    }
}

// A compositor that holds each buffer a while after the next replaces it
// (as one still reading it does), and the one it shows all the while (as
// sway's pixman renderer does): the saver, at scale 1 as at scale 2, never
// writes a buffer before it is let go -- it waits, and what it drew
// meanwhile goes with the next picture.  And each buffer holds the whole
// picture, not only what its commit damaged: the compositor keeps its own
// and takes only the damage (as sway does), so a buffer that lacks what
// changed since it was last shown differs from it.  Held 30 ms, the other
// buffer is let go before the next picture (drawn in it, what changed
// since copied in); held 100 ms, it is not.  Where the compositor scales
// buffers (--viewporter), the lock surface is a black pixel stretched and
// the picture a subsurface of its own size, its two buffers held and
// checked alike; the prompt the key brings takes the screen back into
// buffers of the surface's size, checked too.
TEST_F(SessionLock, TheSaverNeverWritesABufferTheCompositorStillHolds) {
    for (bool viewporter : {false, true})
        for (const char* hold : {"30", "100"})
            for (const char* scale : {"1", "2"}) {
                std::string seen;
                std::vector<std::string> args = {"--output", "640x480", "--hold-buffers", hold, "--keep-damaged",
                                                 "--type", "a"};
                if (viewporter) args.insert(args.end(), {"--viewporter", "--type-after-subsurface", "10"});
                ProcessResult r = Run(args, seen, true, {{"ZEMBRAST_SCALE", scale}});
                std::string row = std::string(viewporter ? "stretched, " : "") + "held " + hold + " ms, scale " + scale +
                                  ": ";
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(seen.find("error"), std::string::npos) << row << seen;
                std::size_t at = seen.find("held back ");
                ASSERT_NE(at, std::string::npos) << seen;
                EXPECT_GE(std::atoi(seen.c_str() + at + 10), 3) << row << "too few pictures to tell: " << seen;
                if (viewporter) {
                    EXPECT_NE(seen.find("shown 1 640x480 stretched\n"), std::string::npos) << row << seen;
                    EXPECT_NE(seen.find("\nsubsurface "), std::string::npos) << row << "no subsurface: " << seen;
                }
            }
}

// A lock the compositor ends as soon as it has locked: the reason in
// words, and the lock given back as the protocol asks (unlock_and_destroy,
// its surfaces let go).
TEST_F(SessionLock, ALockFinishedAsSoonAsLockedEndsTheSaverWithItsReasonAndIsGivenBack) {
    std::string seen;
    ProcessResult r = Run({"--finish-when-locked"}, seen);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "zembrast: the Wayland compositor ended the session lock as soon as it was locked; a "
              "password-protected saver does not run without its lock\n");
    EXPECT_EQ(seen, "ready\nlock\nsurface 1\nshown 1 800x600\nlocked\nfinished\nunlocked\ngone\n");
}

// A protocol error is one line on stderr: the saver's, with what the
// compositor said of it (libwayland's own line goes into it).
TEST_F(SessionLock, AProtocolErrorIsOneLineWithTheCompositorsWords) {
    std::string seen;
    ProcessResult r = Run({"--protocol-error"}, seen);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "zembrast: the Wayland compositor ended the connection: error 2 of ext_session_lock_v1: an error the "
              "test asked for\n");
}

// A compositor that draws its first frame 300 ms after the lock's
// surfaces came: a detached saver (ZEMBRAST_DETACH=1) says it is shown --
// its first process ends -- only once the compositor has drawn them, not
// as soon as they are committed.
TEST_F(SessionLock, ADetachedSaverIsShownOnlyOnceTheCompositorHasDrawnTheLock) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    fs::path log = tmp_ / "compositor.log";
    ProcessOptions env;
    env.env["XDG_RUNTIME_DIR"] = tmp_.path().string();
    Child compositor({LOCK_COMPOSITOR, "--socket", "lock-0", "--log", log.string(), "--output", "640x480", "--output",
                      "320x200", "--frame-delay", "300", "--type", "asecret\\"},
                     env);
    ASSERT_TRUE(eventually([&] { return fs::exists(log) && read_file(log).find("ready") != std::string::npos; }));
    ProcessOptions o;
    o.env = run_environment(tmp_.path());
    o.env["ZEMBRAST_BACKEND"] = "";
    o.env["WAYLAND_DISPLAY"] = "lock-0";
    o.env["ZEMBRAST_DETACH"] = "1";
    Child saver({zembrast_binary(), "/s"}, o);
    std::optional<int> status = saver.wait_for(std::chrono::seconds(10));
    std::string when_shown = read_file(log);
    ASSERT_TRUE(status.has_value()) << "the detached saver never said it was shown; the compositor saw:\n"
                                    << when_shown;
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(when_shown.rfind("ready\nlock\nsurface 1\nsurface 2\nshown 1 640x480\nshown 2 320x200\nlocked\ndrawn\n", 0), 0u)
        << "said shown before the compositor drew the lock; it had seen:\n" << when_shown;
    // The password typed once drawn ends the detached run, and the
    // compositor with it.
    EXPECT_TRUE(compositor.wait_for(kExit).has_value());
    EXPECT_NE(read_file(log).find("typed\nunlocked\ngone\n"), std::string::npos) << read_file(log);
}

// The tests' compositor holds a locker to the protocol: each mistake a
// deliberately wrong one makes is the protocol error ext-session-lock-v1
// names, on the object it names.
TEST_F(SessionLock, TheTestsCompositorAnswersEachMistakeWithItsProtocolError) {
    const std::pair<const char*, const char*> rows[] = {
        {"commit-before-ack", "ext_session_lock_surface_v1 0"},
        {"null-buffer", "ext_session_lock_surface_v1 1"},
        {"wrong-size", "ext_session_lock_surface_v1 2"},
        {"wrong-serial", "ext_session_lock_surface_v1 3"},
        {"acked-twice", "ext_session_lock_surface_v1 3"},
        {"destroy-while-locked", "ext_session_lock_v1 0"},
        {"unlock-before-locked", "ext_session_lock_v1 1"},
        {"role", "ext_session_lock_v1 2"},
        {"duplicate-output", "ext_session_lock_v1 3"},
        {"already-constructed", "ext_session_lock_v1 4"},
    };
    for (const auto& [mistake, answer] : rows) {
        fs::path log = tmp_ / "compositor.log";
        fs::remove(log);
        ProcessOptions env;
        env.env["XDG_RUNTIME_DIR"] = tmp_.path().string();
        Child compositor({LOCK_COMPOSITOR, "--socket", "lock-0", "--log", log.string()}, env);
        ASSERT_TRUE(eventually([&] { return fs::exists(log) && read_file(log).find("ready") != std::string::npos; }));
        ProcessOptions o;
        o.env["XDG_RUNTIME_DIR"] = tmp_.path().string();
        o.env["WAYLAND_DISPLAY"] = "lock-0";
        o.timeout = std::chrono::seconds(10);
        ProcessResult r = run_process({WRONG_LOCKER, mistake}, o);
        EXPECT_EQ(r.status, 0) << mistake << ": " << r.err;
        EXPECT_EQ(r.out, std::string("error ") + answer + "\n") << mistake;
        EXPECT_TRUE(compositor.wait_for(kExit).has_value()) << mistake;
        EXPECT_NE(read_file(log).find("\nerror "), std::string::npos) << mistake << ": " << read_file(log);
    }
}

TEST_F(SessionLock, ARefusalEndsTheSaverWith2AndNothingShown) {
    std::string seen;
    ProcessResult r = Run({"--refuse"}, seen);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("refused to lock the session"), std::string::npos) << r.err;
    EXPECT_EQ(seen, "ready\nlock\nrefused\ngone\n");
}

}  // namespace
