// The configuration dialog from outside: zembrast /c headless with a
// script of keys, judged by control.ini, the trace and snapshots.
#include "support/png.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The handle a line of the trace gives as the window made for a class.
std::string window_of(const Scenario& s, const std::string& caption) {
    for (const std::string& c : s.calls("CreateWindowEx"))
        if (c.find("\"#32770\" \"" + caption + "\"") != std::string::npos) return c.substr(c.rfind(' ') + 1);
    return "";
}

TEST(ConfigDialog, TabTypingSpaceAndEnterWriteTheEightKeysInTheirOrder) {
    Scenario s;
    auto r = s.run({"/c"},
                   "at 100 type 75\n"           // the time interval, selected as the dialog opens
                   "at 110 key Tab\nat 120 type -20\n"
                   "at 130 key Tab\nat 140 type 10\n"
                   "at 150 key Tab\nat 160 type -5\n"
                   "at 170 key Tab\nat 180 type 0\n"
                   "at 190 key Tab\nat 200 key Space\n"  // the sound off
                   "at 210 key Enter\n");
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(s.ini(),
              "[ScreenSaver.ZEMBRAST]\nSpeed=75\nxPosition=65516\nyPosition=10\nxVelocity=65531\nGravity=0\n"
              "Sound=0\nPause at bottom=1\nPWProtected=0\n");
    // One write a setting, in the dialog's order: the key is the second text.
    std::vector<std::string> keys;
    for (const std::string& w : s.calls("WritePrivateProfileString")) {
        std::size_t open = w.find('"', w.find('"', w.find('"') + 1) + 1);
        keys.push_back(w.substr(open + 1, w.find('"', open + 1) - open - 1));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Speed", "xPosition", "yPosition", "xVelocity", "Gravity", "Sound",
                                              "Pause at bottom", "PWProtected"}));
}

TEST(ConfigDialog, OkWithoutChangesStillWritesAllEightKeysAndEscapeWritesNothing) {
    Scenario ok;
    ASSERT_EQ(ok.run({"/c"}, "at 100 key Enter\n").status, 1);
    EXPECT_EQ(ok.ini(), "[ScreenSaver.ZEMBRAST]\nSpeed=50\nxPosition=65426\nyPosition=0\nxVelocity=5\nGravity=3\n"
                        "Sound=1\nPause at bottom=1\nPWProtected=0\n");

    Scenario cancel;
    ASSERT_EQ(cancel.run({"/c"}, "at 100 type 99\nat 200 key Escape\n").status, 1);
    EXPECT_TRUE(cancel.calls("WritePrivateProfileString").empty());
    EXPECT_FALSE(std::filesystem::exists(cancel.path("windows/control.ini")));
}

// The dialog opens on the settings as stored, the three boxes among them:
// OK at once writes back what was there, and the button that sets the
// password is there to press exactly when the saver is protected.
TEST(ConfigDialog, OkAtOnceKeepsEverySettingAsStored) {
    for (const char* stored : {"[ScreenSaver.ZEMBRAST]\nSpeed=75\nxPosition=65516\nyPosition=10\nxVelocity=65531\n"
                               "Gravity=0\nSound=0\nPause at bottom=0\nPWProtected=1\n",
                               "[ScreenSaver.ZEMBRAST]\nSpeed=1\nxPosition=0\nyPosition=65535\nxVelocity=1\n"
                               "Gravity=7\nSound=1\nPause at bottom=1\nPWProtected=0\n"}) {
        Scenario s;
        s.write_ini(stored);
        ASSERT_EQ(s.run({"/c"}, "at 100 key Enter\n").status, 1);
        EXPECT_EQ(s.ini(), stored);
        bool protected_ = std::string(stored).find("PWProtected=1") != std::string::npos;
        std::vector<std::string> enabled = s.calls("EnableWindow");
        ASSERT_FALSE(enabled.empty()) << stored;
        EXPECT_NE(enabled.front().find(protected_ ? " 1 -> " : " 0 -> "), std::string::npos) << enabled.front();
    }
}

TEST(ConfigDialog, TextThatIsNoNumberInRangeIsStoredAsZero) {
    struct Row {
        const char* typed;
        const char* stored;
    } rows[] = {{"abc", "0"}, {"", "0"}, {"0", "0"}, {"9x", "0"}, {"-1", "0"}, {"7", "7"}};
    for (const Row& row : rows) {
        Scenario s;
        std::string script = std::string("at 100 key Delete\n") + (row.typed[0] ? std::string("at 110 type ") + row.typed + "\n" : "") +
                             "at 200 key Enter\n";
        ASSERT_EQ(s.run({"/c"}, script).status, 1);
        EXPECT_NE(s.ini().find(std::string("Speed=") + row.stored + "\n"), std::string::npos) << row.typed << "\n" << s.ini();
    }
}

TEST(ConfigDialog, MinusOneHundredTenIsStoredAs65426) {
    Scenario s;
    ASSERT_EQ(s.run({"/c"}, "at 100 key Tab\nat 110 key Tab\nat 120 type -110\nat 200 key Enter\n").status, 1);
    EXPECT_NE(s.ini().find("yPosition=65426\n"), std::string::npos) << s.ini();
}

TEST(ConfigDialog, F1InAnyControlAsksTheDialogForHelp) {
    Scenario s;
    auto r = s.run({"/c"}, "at 100 key F1\nat 200 key Escape\nat 300 key Tab\nat 310 key Tab\nat 400 key F1\n"
                           "at 500 key Escape\nat 600 key Escape\n");
    ASSERT_EQ(r.status, 1) << r.err;
    std::string dialog = window_of(s, "ZEMBRAST");
    ASSERT_FALSE(dialog.empty());
    std::vector<std::string> help = s.calls("WinHelp");
    ASSERT_EQ(help.size(), 2u);
    for (const std::string& h : help) EXPECT_EQ(h, "WinHelp " + dialog + " \"zembrast.hlp\" 1 100 -> 1");
    // The field had the focus and never got the key: its text is as it was.
    EXPECT_TRUE(s.calls("WritePrivateProfileString").empty());
}

TEST(ConfigDialog, F1InTheChangePasswordDialogAsksThatDialog) {
    Scenario s;
    s.write_ini("[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    // To Set Password (Shift+Tab twice from the first field), open it, F1.
    auto r = s.run({"/c"}, "at 100 key Shift+Tab\nat 110 key Shift+Tab\nat 120 key Enter\nat 200 key F1\n"
                           "at 300 key Escape\nat 400 key Escape\nat 500 key Escape\n");
    ASSERT_EQ(r.status, 1) << r.err;
    std::string change = window_of(s, "Change Password");
    ASSERT_FALSE(change.empty());
    std::vector<std::string> help = s.calls("WinHelp");
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0], "WinHelp " + change + " \"control.hlp\" 1 9000 -> 1");
    // Cancel after help was shown tells the viewer to quit.
    EXPECT_EQ(help[1], "WinHelp " + change + " \"control.hlp\" 2 0 -> 1");
}

}  // namespace

namespace {

TEST(ConfigDialog, ClosingTheScreenFromTheHostCancelsTheDialog) {
    Scenario s;
    auto r = s.run({"/c"}, "at 100 type 99\nat 200 close\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(s.calls("WritePrivateProfileString").empty());
    std::vector<std::string> dialogs = s.calls("DialogBox");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].find("-> 0"), std::string::npos) << dialogs[0];
}

}  // namespace

namespace {

// Where a control of the settings dialog is on the 640 x 480 screen: its
// centre, from its place in dialog units (the dialog's client area is at
// (34, 32), a unit a quarter of the font's average width across, an eighth
// of its height down: 7 and 12 pixels for the 8-point face).
std::string centre(int x, int y, int cx, int cy) {
    int px = (34 * 7) / 4 + (x * 7) / 4 + (cx * 7) / 8;
    int py = (32 * 12) / 8 + (y * 12) / 8 + (cy * 12) / 16;
    return std::to_string(px) + " " + std::to_string(py);
}

TEST(ConfigDialog, TheMouseChecksABoxAndPressesAButton) {
    Scenario sound;
    auto r = sound.run({"/c"}, "at 100 click " + centre(116, 46, 67, 13) + " left\n"  // Bouncing sound
                               "at 200 click " + centre(116, 6, 67, 16) + " left\n");   // OK
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_NE(sound.ini().find("Sound=0\n"), std::string::npos) << sound.ini();

    Scenario cancel;
    r = cancel.run({"/c"}, "at 100 type 99\nat 200 click " + centre(116, 25, 67, 16) + " left\n");  // Cancel
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(cancel.calls("WritePrivateProfileString").empty());
}

// A topic longer than the viewer: the wheel, the scroll bar's arrows, its
// track and its thumb take it to its end and back, by whole lines.  Places
// on the 640 x 480 screen: the viewer's client area is 311..629 x 40..458,
// its page above the Close strip, the scroll bar its right 16 pixels.
TEST(HelpViewer, ALongTopicScrollsByTheWheelAndTheScrollBarAndShowsOnlyWholeLines) {
    Scenario s;
    // One paragraph of many lines, whose lines fall where the page ends, of
    // short words that fill each line to its margin.
    std::string topic = "[100] A long topic\n";
    for (int i = 1; i <= 1200; ++i) topic += i % 10 ? "aa " : "aa\n";
    write_file(s.path("windows/zembrast.hlp"), topic);
    std::string script = "at 100 key F1\nat 150 move 450 200\n";
    int t = 200;
    auto shot = [&](const std::string& name) {
        script += "at " + std::to_string(t) + " snapshot " + s.path(name + ".png").string() + "\n";
        t += 100;
    };
    auto step = [&](const std::string& what) {
        script += "at " + std::to_string(t) + " " + what + "\n";
        t += 100;
    };
    shot("top");
    step("wheel down 100");
    shot("end");
    step("wheel down 1");
    shot("end_again");
    step("wheel up 100");
    shot("top_again");
    step("drag 620 64 620 400");
    shot("dragged");
    step("key Home");
    step("click 620 406");
    shot("a_line");
    step("click 620 47");
    shot("line_back");
    step("click 620 300");
    shot("a_page");
    step("key Escape");
    step("key Escape");
    auto r = s.run({"/c"}, script);
    ASSERT_EQ(r.status, 1) << r.err;
    // The viewer's page and bar, of each snapshot.
    auto page = [&](const std::string& name) {
        Image image = read_png(s.path(name + ".png").string());
        std::vector<std::uint32_t> out;
        for (int y = 40; y < 414 && image.width; ++y)
            for (int x = 311; x < 629; ++x) out.push_back(image.at(x, y));
        return out;
    };
    auto top = page("top"), end = page("end");
    ASSERT_FALSE(top.empty());
    EXPECT_NE(top, end) << "the wheel did not scroll";
    EXPECT_EQ(page("end_again"), end) << "the wheel scrolled past the end";
    EXPECT_EQ(page("top_again"), top);
    EXPECT_EQ(page("dragged"), end) << "the thumb dragged to the bottom is not the end";
    auto line = page("a_line");
    EXPECT_NE(line, top) << "the down arrow did not scroll";
    EXPECT_NE(line, end);
    EXPECT_EQ(page("line_back"), top) << "the up arrow did not scroll back";
    auto a_page = page("a_page");
    EXPECT_NE(a_page, top);
    EXPECT_NE(a_page, line) << "the track scrolled no more than a line";
    // Whole lines only: no ink in the last rows of the page, above the
    // Close strip, at the top and at the end of the topic.
    for (const char* name : {"top", "end"}) {
        Image image = read_png(s.path(std::string(name) + ".png").string());
        int bottom = 60;
        while (bottom < image.height && image.at(605, bottom) == 0xFFFFFF) ++bottom;
        for (int y = bottom - 3; y < bottom; ++y)
            for (int x = 315; x < 600; ++x) EXPECT_EQ(image.at(x, y), 0xFFFFFFu) << name << " " << x << "," << y;
        // And the text wraps inside its margin, left of the scroll bar.
        for (int y = 40; y < bottom; ++y)
            for (int x = 603; x < 613; ++x) EXPECT_EQ(image.at(x, y), 0xFFFFFFu) << name << " margin " << x << "," << y;
    }
}

}  // namespace
