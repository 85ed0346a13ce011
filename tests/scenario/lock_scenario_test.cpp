// The full-screen saver as a screen lock, under a real X server: what
// another client does (map and raise a window, take the focus, grab) does
// not get it the keys typed at the locked screen; a lock that cannot be had
// is not pretended; every monitor is covered; a scale of 2 shows the
// picture twice its size in whole pixels; AltGr types its characters; every
// key of a PC keyboard ends an unprotected saver.
#include "support/passwords.h"
#include "support/picture.h"
#include "support/scenario.h"
#include "support/trace_file.h"
#include "support/xsaver.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace testsupport;

namespace {

class Lock : public XSaverTest {};


TEST_F(Lock, AnotherClientThatRaisesFocusesAndGrabsGetsNoKeyAndNoClickOfTheLockedScreen) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    write_file(tmp_ / "windows" / "control.ini",
               std::string("[ScreenSaver]\nPassword=") + kStoredXdotool + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    auto saver = StartSaver();
    std::string other = OtherClient({"300x200", "--at", "100,100", "--colour", "ffffff", "--steal"});
    ASSERT_FALSE(other.empty()) << "the other client did not come up";
    Xdo({"windowraise", other});
    Xdo({"windowfocus", other});
    // The prompt, the password, a click, Enter: all of it the saver's.
    Xdo({"key", "space"});
    ASSERT_TRUE(TraceHas("EnableMenuItem", 1)) << "no prompt";
    Xdo({"type", "--delay", "20", "xdotool"});
    Xdo({"mousemove", "150", "150", "click", "1"});
    Xdo({"key", "Return"});
    EXPECT_EQ(saver->wait_for(kExit), 0) << "the password did not reach the saver";
    EXPECT_EQ(OtherReport(), "keys 0 buttons 0 keyboard AlreadyGrabbed pointer AlreadyGrabbed\n");
}

TEST_F(Lock, AProtectedSaverThatCannotHaveTheKeyboardSaysSoAndDoesNotRunAnUnprotectedOneRuns) {
    ASSERT_FALSE(OtherClient({"10x10", "--hold"}).empty());
    write_file(tmp_ / "windows" / "control.ini", "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    ProcessResult locked = run_process({zembrast_binary(), "/s"}, Options());
    EXPECT_EQ(locked.status, 2);
    EXPECT_EQ(locked.err,
              "zembrast: cannot lock the screen: another program holds the keyboard or the pointer; a "
              "password-protected saver does not run without its lock\n");

    write_file(tmp_ / "windows" / "control.ini", "[ScreenSaver.ZEMBRAST]\nPWProtected=0\n");
    std::filesystem::remove(trace_);
    Child saver({zembrast_binary(), "/s"}, Options());
    EXPECT_TRUE(TraceHas("SetTimer", 1)) << "the unprotected saver did not run";
    saver.kill(SIGTERM);
    EXPECT_EQ(saver.wait_for(kExit), 0);
}

// A signal ends a protected saver as its prompt would, and says what is
// true then: X's grabs go with the process, so the screen is unlocked.
TEST_F(Lock, ASignalEndsAProtectedSaverAndSaysTheScreenIsNoLongerLocked) {
    write_file(tmp_ / "windows" / "control.ini", "[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    for (int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        ProcessOptions o = Options();
        o.err_file = (tmp_ / "saver.err").string();
        Child saver({zembrast_binary(), "/s"}, o);
        ASSERT_TRUE(eventually([&] { return Grabbed(); })) << "the lock was never held";
        saver.kill(signal);
        EXPECT_EQ(saver.wait_for(kExit), 0) << strsignal(signal);
        EXPECT_EQ(read_file(o.err_file), "zembrast: ended by a signal; the screen is no longer locked\n")
            << strsignal(signal);
        EXPECT_FALSE(Grabbed()) << strsignal(signal);
    }
}

// Detached (ZEMBRAST_DETACH=1, for swayidle's before-sleep, which waits for
// its locker to return): the command returns once the lock is held, with 0,
// and the lock goes on until the password; a lock that cannot be had
// returns the run's own refusal.
TEST_F(Lock, DetachedItReturnsOnceTheLockIsHeldAndTheLockLastsUntilThePassword) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    write_file(tmp_ / "windows" / "control.ini",
               std::string("[ScreenSaver]\nPassword=") + kStoredXdotool + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    ProcessOptions detached = Options();
    detached.env["ZEMBRAST_DETACH"] = "1";

    ASSERT_FALSE(OtherClient({"10x10", "--hold"}).empty());
    ProcessResult refused = run_process({zembrast_binary(), "/s"}, detached);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cannot lock the screen"), std::string::npos) << refused.err;
    OtherReport();

    Child started({zembrast_binary(), "/s"}, detached);
    EXPECT_EQ(started.wait_for(kExit), 0);
    EXPECT_TRUE(Grabbed()) << "it returned before the lock was held, or the lock went with it";
    Xdo({"key", "space"});
    ASSERT_TRUE(TraceHas("EnableMenuItem", 1)) << "no prompt";
    Xdo({"type", "--delay", "20", "xdotool"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(eventually([&] { return !Grabbed(); })) << "the password did not end the lock";
}

TEST_F(Lock, AtScaleTwoThePictureIsTwiceItsSizeInWholePixels) {
    scale_ = "2";
    auto saver = StartSaver();
    // The platform's screen is 640 x 360, each of its pixels 2 x 2.
    EXPECT_TRUE(eventually([&] {
        Image shot = Shot();
        if (shot.width != 1280 || shot.height != 720) return false;
        std::optional<Image> half = halved(shot);
        return half && find_picture(*half, default_motion(640, 360)).has_value();
    })) << "no screenshot shows the picture at twice its size";
    Xdo({"key", "Escape"});
    EXPECT_EQ(saver->wait_for(kExit), 0);

    // The desktop of the settings, enlarged the same.
    ProcessOptions o = Options();
    o.env["ZEMBRAST_SCREEN"] = "320x240";
    Child settings({zembrast_binary(), "/c"}, o);
    std::string info;
    EXPECT_TRUE(eventually([&] {
        ProcessResult r = x_->client({"xwininfo", "-name", "Zembrast"});
        info = r.out;
        return r.status == 0 && info.find("Width: 640") != std::string::npos && info.find("Height: 480") != std::string::npos;
    })) << info;
    settings.kill(SIGTERM);
    EXPECT_EQ(settings.wait_for(kExit), 1);
}

// At scale 1 the settings' desktop is drawn straight into SDL's shared
// window surface: what the X server shows is the desktop and its dialog.
TEST_F(Lock, AtScaleOneTheSettingsWindowShowsTheDesktopAndTheDialog) {
    Child settings({zembrast_binary(), "/c"}, Options());
    long desktop = 0, face = 0;
    std::string why;
    EXPECT_TRUE(eventually([&] {
        std::string file = (tmp_ / "settings.png").string();
        ProcessResult info = x_->client({"xwininfo", "-name", "Zembrast"});
        std::size_t at = info.out.find("Window id: ");
        if (info.status != 0 || at == std::string::npos) return false;
        std::string id = info.out.substr(at + 11, info.out.find(' ', at + 11) - (at + 11));
        ProcessResult r = x_->client({"import", "-window", id, file});
        why = r.err;
        Image shot = r.status == 0 ? read_png(file) : Image{};
        desktop = face = 0;
        for (std::uint32_t p : shot.pixels) {
            desktop += p == 0x008080;
            face += p == 0xC0C0C0;
        }
        return shot.width == 640 && desktop > 640 * 480 / 2 && face > 10000;
    })) << desktop << " pixels of the desktop's colour, " << face << " of the dialog's; " << why;
    settings.kill(SIGTERM);
    EXPECT_EQ(settings.wait_for(kExit), 1);
}

TEST_F(Lock, AltGrTypesItsCharactersIntoThePasswordAndIsNotAlt) {
    if (!find_program("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed: the AltGr test skips";
    ProcessResult layout = x_->client({"setxkbmap", "de"});
    if (layout.status != 0) GTEST_SKIP() << "no German layout (xkb-data): " << layout.err;
    // "q@w", the '@' typed with AltGr+Q on the German layout.
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    write_file(tmp_ / "windows" / "control.ini", "[ScreenSaver]\nPassword=Q@U\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    auto saver = StartSaver();
    Xdo({"key", "space"});
    ASSERT_TRUE(TraceHas("EnableMenuItem", 1)) << "no prompt";
    Xdo({"key", "q"});
    Xdo({"keydown", "ISO_Level3_Shift", "key", "q", "keyup", "ISO_Level3_Shift"});
    Xdo({"key", "w", "Return"});
    EXPECT_EQ(saver->wait_for(kExit), 0) << "the password typed with AltGr did not unlock";
}

// Every key ends an unprotected saver: the keypad with Num Lock off and on,
// and the keys around the letters.
class EveryKey : public Lock, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryKey, EndsAnUnprotectedSaver) {
    auto saver = StartSaver();
    std::string keys = GetParam();
    std::vector<std::string> args{"key"};
    for (std::size_t at = 0; at <= keys.size();) {
        std::size_t space = keys.find(' ', at);
        args.push_back(keys.substr(at, space == std::string::npos ? std::string::npos : space - at));
        at = space == std::string::npos ? keys.size() + 1 : space + 1;
    }
    Xdo(args);
    EXPECT_EQ(saver->wait_for(kExit), 0) << keys << " did not end the saver";
}

INSTANTIATE_TEST_SUITE_P(Keys, EveryKey,
                         ::testing::Values("KP_Begin", "KP_Multiply", "KP_Delete", "KP_Decimal", "Super_L", "Menu",
                                           "Print", "Scroll_Lock", "Num_Lock", "Pause", "KP_Add", "XF86AudioPlay"),
                         [](const auto& info) { return std::string(info.param); });

// Two monitors side by side: both black, the picture and the pointer on the
// primary, what another client shows on the second one covered.
class TwoMonitors : public Lock {
protected:
    std::unique_ptr<XServer> StartServer(std::string& why_not) override { return XServer::xorg_two_monitors(why_not); }
};

// Either monitor the primary: the left one at the screen's origin, or the
// right one (which RandR lists first all the same, so that only its flag
// and its place tell it).
struct Primary {
    const char* name;
    const char* output;
    int left;  // of the primary, on the screen of 2560 x 720
};

void PrintTo(const Primary& primary, std::ostream* out) { *out << primary.name; }

class EitherPrimary : public TwoMonitors, public ::testing::WithParamInterface<Primary> {
protected:
    // The shot's half of one monitor.
    static Image monitor(const Image& shot, int left) {
        Image half{1280, 720, {}};
        for (int y = 0; y < 720; ++y)
            half.pixels.insert(half.pixels.end(), shot.pixels.begin() + y * 2560 + left,
                               shot.pixels.begin() + y * 2560 + left + 1280);
        return half;
    }
    static bool black(const Image& image) {
        return std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) { return p == 0; });
    }
};

TEST_P(EitherPrimary, EveryMonitorIsCoveredAndThePictureAndThePromptStayOnThePrimary) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    const int primary = GetParam().left, other = 1280 - primary;
    ASSERT_EQ(x_->client({"xrandr", "--output", GetParam().output, "--primary"}).status, 0);
    ASSERT_FALSE(OtherClient({"400x300", "--at", std::to_string(other + 220) + ",100", "--colour", "ffffff"}).empty());
    write_file(tmp_ / "windows" / "control.ini",
               std::string("[ScreenSaver]\nPassword=") + kStoredXdotool + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    auto saver = StartSaver();
    Image shot;
    EXPECT_TRUE(eventually([&] {
        shot = Shot();
        if (shot.width != 2560 || shot.height != 720) return false;
        return black(monitor(shot, other)) &&
               find_picture(monitor(shot, primary), default_motion(1280, 720)).has_value();
    })) << "a screenshot of " << shot.width << " x " << shot.height << " is not black but for the picture on the primary";
    // The prompt, centred on the primary: "MoveWindow <hwnd> x y cx cy 0",
    // in the screen's coordinates, whose origin is the primary's corner;
    // and seen there, the other monitor black.
    Xdo({"key", "space"});
    ASSERT_TRUE(TraceHas("EnableMenuItem", 1)) << "no prompt";
    std::optional<Placed> prompt = only_move(trace_);
    ASSERT_TRUE(prompt) << "the prompt was not moved once";
    EXPECT_NEAR(prompt->x + prompt->cx / 2, 640, 1);
    EXPECT_NEAR(prompt->y + prompt->cy / 2, 360, 1);
    EXPECT_TRUE(eventually([&] {
        shot = Shot();
        return shot.width == 2560 && black(monitor(shot, other)) && shot.at(primary + 640, 360) != 0;
    })) << "the prompt is not seen on the primary alone";
    // The pointer cannot leave the primary either, not even after another
    // program's refused grab (which the X server lets lift the confinement).
    EXPECT_TRUE(Grabbed());
    Xdo({"mousemove", std::to_string(other + 620), "300"});
    EXPECT_TRUE(eventually([&] {
        ProcessResult where = x_->client({"xdotool", "getmouselocation"});
        int px = -1;
        return std::sscanf(where.out.c_str(), "x:%d", &px) == 1 && px >= primary && px < primary + 1280;
    })) << "the pointer left the primary";
    Xdo({"type", "--delay", "20", "xdotool"});
    Xdo({"key", "Return"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

INSTANTIATE_TEST_SUITE_P(TwoMonitors, EitherPrimary,
                         ::testing::Values(Primary{"TheLeftOne", "DUMMY0", 0}, Primary{"TheRightOne", "DUMMY1", 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoMonitors, TheSettingsOpenOnTheMonitorWhereThePointerIs) {
    Xdo({"mousemove", "1900", "300"});
    Child settings({zembrast_binary(), "/c"}, Options());
    std::string info;
    EXPECT_TRUE(eventually([&] {
        ProcessResult r = x_->client({"xwininfo", "-name", "Zembrast"});
        info = r.out;
        std::size_t at = info.find("Absolute upper-left X:");
        return r.status == 0 && at != std::string::npos && std::stoi(info.substr(at + 22)) >= 1280;
    })) << info;
    settings.kill(SIGTERM);
    EXPECT_EQ(settings.wait_for(kExit), 1);
}

}  // namespace
