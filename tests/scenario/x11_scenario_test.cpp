// The saver on a real X display (Xvfb) through the X11 backend: the full
// screen window, the pointer hidden, real key presses and pointer movements
// (XTest through xdotool), a screenshot, a second instance, and the signals
// that a host sends to stop a saver.
#include "support/passwords.h"
#include "support/picture.h"
#include "support/scenario.h"
#include "support/sound_server.h"
#include "support/trace_file.h"
#include "support/xsaver.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>

using namespace testsupport;

namespace {

class X11Saver : public XSaverTest {
protected:
    std::unique_ptr<XServer> StartServer(std::string& why_not) override { return XServer::xvfb(1920, 1080, why_not); }
};

TEST_F(X11Saver, TheWindowCoversTheDisplayHidesThePointerAndAKeyPressEndsIt) {
    auto saver = StartSaver();
    ProcessResult info = x_->client({"xwininfo", "-name", "Zembrast"});
    EXPECT_NE(info.out.find("Width: 1920"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Height: 1080"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Absolute upper-left X:  0"), std::string::npos) << info.out;
    EXPECT_TRUE(eventually([&] { return PointerHidden(); })) << "the pointer shows over the saver";
    Xdo({"key", "a"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

// The route of a key pressed on the server's keyboard, as on a headless
// run: the X event, the message, the saver's procedure, then its calls.
TEST_F(X11Saver, TheTraceShowsTheRouteOfARealKeyBeforeItsCalls) {
    trace_level_ = "route";
    auto saver = StartSaver();
    Xdo({"key", "a"});
    ASSERT_EQ(saver->wait_for(kExit), 0);
    EXPECT_TRUE(ReadsInOrder(trace_lines(trace_),
                             {"_ > event key-down 65", "_ > message _ WM_KEYDOWN 65 ...",
                              "_ > window _ \"WindowsScreenSaverClass\" WM_KEYDOWN 65 ...", "_ PostMessage _ 16 0 0 -> 1",
                              "_ > message _ WM_CLOSE 0 0x00000000", "_ PostQuitMessage 0"}));
}

// The audio device is open while the bounce plays, and closed again once
// it has played out: SDL's audio thread comes and goes with each bounce.
TEST_F(X11Saver, TheAudioDeviceIsClosedOnceTheBounceHasPlayedOut) {
    auto saver = StartSaver();
    auto audio_thread = [&] {
        std::error_code ec;
        for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(saver->pid()) + "/task", ec))
            if (read_file(t.path() / "comm").rfind("SDLAudio", 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(eventually(audio_thread)) << "no sound played";
    EXPECT_TRUE(eventually([&] { return !audio_thread(); })) << "the device stays open after the sound";
    Xdo({"key", "a"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

// On a sound server (of the test's own) each bounce is heard, and between
// bounces the saver is as it was before the first: its one thread, woken by
// its frames alone.  The server plays the sound from its cache.
TEST_F(X11Saver, OnASoundServerTheBounceIsHeardAndNothingOfItRunsBetween) {
    std::string why_not;
    std::unique_ptr<SoundServer> sound = SoundServer::start(why_not);
    if (!sound) GTEST_SKIP() << why_not;
    env_ = sound->env();
    env_["SDL_AUDIODRIVER"] = "";
    auto saver = StartSaver();
    std::string task = "/proc/" + std::to_string(saver->pid()) + "/task";
    auto threads = [&] {
        std::map<std::string, std::string> switches;  // each thread's, but the saver's own
        std::error_code ec;
        for (const auto& t : std::filesystem::directory_iterator(task, ec)) {
            std::string status = read_file(t.path() / "status");
            std::size_t at = status.find("voluntary_ctxt_switches");
            if (t.path().filename() != std::to_string(saver->pid()))
                switches[t.path().filename().string()] = at == std::string::npos ? "" : status.substr(at);
        }
        return switches;
    };
    auto playing = [&] { return !sound->playing().empty(); };
    std::map<std::string, std::string> before = threads();
    for (int bounce = 1; bounce <= 2; ++bounce) {
        EXPECT_TRUE(eventually([&] { return TraceHas("sndPlaySound", bounce); })) << "no bounce " << bounce;
        EXPECT_TRUE(eventually(playing)) << "bounce " << bounce << " is not heard";
        EXPECT_NE(sound->playing_in_full().find("application.name = \"Zembrast\""), std::string::npos);
        // On the server's own protocol: no client library of the server's.
        EXPECT_EQ(read_file("/proc/" + std::to_string(saver->pid()) + "/maps").find("libpulse"), std::string::npos)
            << "bounce " << bounce << " loaded libpulse";
        EXPECT_TRUE(eventually([&] { return !playing(); })) << "bounce " << bounce << " plays on";
        std::map<std::string, std::string> rest = threads();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(rest, before) << "between bounces the saver's threads are not those of before the first";
        EXPECT_EQ(threads(), rest) << "a thread of the saver woke between bounces";
    }
    Xdo({"key", "a"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

// The settings' desktop is a window on the display: one larger than the
// display is refused before its pixels are made.
TEST_F(X11Saver, ADesktopWindowLargerThanTheDisplayIsRefusedWithALine) {
    struct Row {
        const char* screen;
        const char* scale;
        const char* said;
    };
    for (const Row& row : {Row{"16384x16384", "1", "would be 16384x16384, larger than the display's 1920x1080"},
                           Row{"1921x1080", "1", "would be 1921x1080"}, Row{"961x540", "2", "would be 1922x1080"}}) {
        ProcessOptions o = Options();
        o.env["ZEMBRAST_SCREEN"] = row.screen;
        o.env["ZEMBRAST_SCALE"] = row.scale;
        o.timeout = std::chrono::seconds(20);
        ProcessResult r = run_process({zembrast_binary(), "/c"}, o);
        EXPECT_EQ(r.status, 2) << row.screen;
        EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
    }
}

// The settings' window destroyed by another program ends the run as a
// close does, with 1: it does not run on with no window to be seen.
TEST_F(X11Saver, TheSettingsWindowDestroyedByAnotherProgramEndsTheRun) {
    Child settings({zembrast_binary(), "/c"}, Options());
    std::string id = SettingsWindow();
    ASSERT_FALSE(id.empty()) << "no settings window";
    Xdo({"windowclose", id});
    EXPECT_EQ(settings.wait_for(kExit), 1);
}

// With a German layout Alt+Y, the Y printed on the key (where a US keyboard
// has Z), goes to "Initial &Y position"; what is typed then is that field's.
TEST_F(X11Saver, AltAndTheLetterTheLayoutPrintsOnTheKeyIsTheMnemonic) {
    ProcessResult layout = x_->client({"setxkbmap", "de"});
    if (layout.status != 0) GTEST_SKIP() << "setxkbmap could not set a German layout: " << layout.err;
    Child settings({zembrast_binary(), "/c"}, Options());
    std::string id = SettingsWindow();
    ASSERT_FALSE(id.empty()) << "no settings window";
    ASSERT_TRUE(TraceHas("EnableWindow", 1)) << "the dialog is not made yet";  // its last step
    Xdo({"windowfocus", "--sync", id});
    Xdo({"key", "alt+y"});
    Xdo({"type", "--delay", "20", "77"});
    Xdo({"key", "Return"});
    ASSERT_EQ(settings.wait_for(kExit), 1);
    std::string ini = read_file(tmp_ / "windows" / "control.ini");
    EXPECT_NE(ini.find("yPosition=77"), std::string::npos) << ini;
    std::size_t speed = ini.find("Speed=");
    ASSERT_NE(speed, std::string::npos) << ini;
    EXPECT_EQ(ini.substr(speed, ini.find('\n', speed) - speed).find("77"), std::string::npos) << "typed in the first field";
}

// An X server that goes away ends the saver with 2 (and a line), not a crash.
TEST_F(X11Saver, AnXServerThatGoesAwayEndsTheSaverWith2) {
    auto saver = StartSaver();
    x_.reset();
    EXPECT_EQ(saver->wait_for(kExit), 2);
}

TEST_F(X11Saver, AMovementOfTwoPixelsLeavesItRunningAndOneOfMoreThanThreeEndsIt) {
    auto saver = StartSaver();
    Xdo({"mousemove", "600", "400"});  // the first movement: recorded
    Xdo({"mousemove", "602", "400"});
    EXPECT_FALSE(saver->wait_for(std::chrono::milliseconds(500)).has_value()) << "ended by two pixels";
    Xdo({"mousemove", "606", "400"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

TEST_F(X11Saver, AScreenshotIsBlackWhereNothingIsDrawn) {
    // A minute between ticks: the picture does not come in while the test looks.
    write_file(tmp_ / "windows" / "control.ini", "[ScreenSaver.ZEMBRAST]\nSpeed=60000\n");
    auto saver = StartSaver();
    Image shot;
    EXPECT_TRUE(eventually([&] {
        shot = Shot();
        return shot.width == 1920 && shot.height == 1080 &&
               std::all_of(shot.pixels.begin(), shot.pixels.end(), [](std::uint32_t p) { return p == 0; });
    })) << "a screenshot of " << shot.width << " x " << shot.height << " is not all black";
}

TEST_F(X11Saver, ASecondSaverEndsWithZeroAndLeavesTheFirstAlone) {
    auto first = StartSaver();
    ProcessOptions o = Options();
    o.timeout = kExit;
    ProcessResult second = run_process({zembrast_binary(), "/s"}, o);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(first->running());
    Xdo({"key", "Escape"});
    EXPECT_EQ(first->wait_for(kExit), 0);
}

TEST_F(X11Saver, AProtectedSaverTakesThePasswordTypedOnTheRealKeyboard) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    write_file(tmp_ / "windows" / "control.ini",
               std::string("[ScreenSaver]\nPassword=") + kStoredXdotool + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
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

// The saver's screen is kept by the X server until the prompt must be
// drawn, then read back and shown from the saver's own memory: the prompt
// is seen, and around it nothing but black and the picture.
TEST_F(X11Saver, ThePromptIsSeenOverTheSaverAndNothingElseAroundIt) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    write_file(tmp_ / "windows" / "control.ini",
               std::string("[ScreenSaver]\nPassword=") + kStoredXdotool + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    auto saver = StartSaver();
    ASSERT_TRUE(eventually([&] { return find_picture(Shot(), default_motion(1920, 1080)).has_value(); }))
        << "no picture before the prompt";
    Xdo({"key", "space"});
    ASSERT_TRUE(TraceHas("EnableMenuItem", 1)) << "no prompt";
    std::optional<Placed> prompt = only_move(trace_);
    ASSERT_TRUE(prompt) << "the prompt was not moved once";
    std::set<std::uint32_t> colours(picture().pixels.begin(), picture().pixels.end());
    colours.insert(0);
    long face = 0, other = 0;
    EXPECT_TRUE(eventually([&] {
        Image shot = Shot();
        if (shot.width != 1920 || shot.height != 1080) return false;
        face = other = 0;
        for (int py = 0; py < shot.height; ++py)
            for (int px = 0; px < shot.width; ++px) {
                if (prompt->contains(px, py)) face += shot.at(px, py) == 0xC0C0C0;
                else other += !colours.contains(shot.at(px, py));
            }
        return face > prompt->cx * prompt->cy / 2 && other == 0;
    })) << face << " pixels of the prompt's face in its " << prompt->cx << " x " << prompt->cy << ", " << other
        << " around it neither black nor the picture's";
    Xdo({"type", "--delay", "20", "xdotool"});
    Xdo({"key", "Return"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

TEST_F(X11Saver, SigtermSigintAndSigquitEndTheRunCleanly) {
    for (int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        auto saver = StartSaver();
        saver->kill(signal);
        EXPECT_EQ(saver->wait_for(kExit), 0) << "signal " << signal;
    }
}

// Displays of another kind than the usual one: of 16 bits a pixel (the
// screen converted into the display's pixels at each present), and without
// MIT-SHM (as a remote one: the pixels sent in requests).  The picture is
// seen all the same, where the motion puts it.
class X11SaverAtDepth16 : public XSaverTest {
protected:
    std::unique_ptr<XServer> StartServer(std::string& why_not) override {
        return XServer::xvfb(1280, 720, why_not, 1, 16);
    }
};

// A pixel as 16 bits keep it: 5 of red, 6 of green, 5 of blue.
std::uint32_t at_16_bits(std::uint32_t p) { return p & 0xF8FCF8; }

// Whether the screenshot shows, in 16 bits, the picture at a place of the
// motion and black around it.
bool shows_the_picture_at_16_bits(const Image& shot) {
    if (shot.width != 1280 || shot.height != 720) return false;
    for (Place at : default_motion(1280, 720)) {
        bool same = true;
        for (int y = 0; y < shot.height && same; ++y)
            for (int x = 0; x < shot.width && same; ++x) {
                bool inside = x >= at.x && x < at.x + kPictureSize && y >= at.y && y < at.y + kPictureSize;
                std::uint32_t expected = inside ? picture().at(x - at.x, y - at.y) : 0;
                same = at_16_bits(shot.at(x, y)) == at_16_bits(expected);
            }
        if (same) return true;
    }
    return false;
}

TEST_F(X11SaverAtDepth16, ThePictureIsSeenInTheDisplaysColours) {
    auto saver = StartSaver();
    EXPECT_TRUE(eventually([&] { return shows_the_picture_at_16_bits(Shot()); }));
    Xdo({"key", "a"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

class X11SaverWithoutSharedMemory : public XSaverTest {
protected:
    std::unique_ptr<XServer> StartServer(std::string& why_not) override {
        return XServer::xvfb(1280, 720, why_not, 1, 24, {"-extension", "MIT-SHM"});
    }
};

TEST_F(X11SaverWithoutSharedMemory, ThePictureIsSeenAsOnAnyOther) {
    auto saver = StartSaver();
    EXPECT_TRUE(eventually([&] { return find_picture(Shot(), default_motion(1280, 720)).has_value(); }));
    Xdo({"key", "a"});
    EXPECT_EQ(saver->wait_for(kExit), 0);
}

}  // namespace
