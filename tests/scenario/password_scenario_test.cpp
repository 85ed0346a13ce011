// The screen-saver password from outside: set through /c, asked for by a
// protected /s, changed and cleared; control.ini holds only the scrambled
// form, and no password reaches the trace or stderr.
#include "support/passwords.h"
#include "support/png.h"
#include "support/scenario.h"
#include "support/trace_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testsupport;

namespace {

std::string password_of(const Scenario& s) {
    std::string ini = s.ini();
    std::size_t at = ini.find("Password=");
    if (at == std::string::npos) return "<none>";
    return ini.substr(at + 9, ini.find('\n', at) - at - 9);
}

// From the settings' first field: the protection box, Set Password.
const char* kOpenSetPassword = "at 100 key Shift+Tab\nat 110 key Space\nat 120 key Shift+Tab\nat 130 key Enter\n";

// The new password cannot be stored (control.ini read-only): the change
// does not close as if it had worked unseen -- a system-modal box says why,
// in front of the dialogs, as the line on stderr does.
TEST(PasswordScenario, AChangeThatCannotBeStoredIsShownInABox) {
    Scenario s;
    s.write_ini("[ScreenSaver.ZEMBRAST]\nSpeed=70\n");
    ::chmod(s.path("windows/control.ini").c_str(), 0400);
    auto r = s.run({"/c"}, std::string(kOpenSetPassword) +
                               "at 200 type Zorro9\nat 210 key Tab\nat 220 type zorro9\nat 230 key Enter\n"
                               "at 250 key Enter\nat 300 key Escape\n");
    ASSERT_EQ(r.status, 1) << r.err;
    std::vector<std::string> boxes = s.calls("MessageBox");
    ASSERT_EQ(boxes.size(), 1u) << r.err;
    EXPECT_NE(boxes[0].find("\"control.ini cannot be written (" + s.path("windows/control.ini").string() +
                            ": the file is read-only): the key Password of [ScreenSaver] was not written"),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find(" 4144 -> 1"), std::string::npos) << boxes[0];  // system-modal, with its OK
    EXPECT_EQ(r.err.find("Zorro9"), std::string::npos);
    EXPECT_EQ(s.ini(), "[ScreenSaver.ZEMBRAST]\nSpeed=70\n");
}

TEST(PasswordScenario, SetThroughTheSettingsThenAskedForByTheSaver) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Scenario s;
    auto set = s.run({"/c"}, std::string(kOpenSetPassword) +
                                 "at 200 type Zorro9\nat 210 key Tab\nat 220 type zorro9\nat 230 key Enter\n"
                                 "at 300 key Enter\n");
    ASSERT_EQ(set.status, 1) << set.err;
    EXPECT_EQ(password_of(s), std::string(kStoredZorro9));
    EXPECT_TRUE(HoldsNoPlainPassword(s.ini(), "Zorro9"));
    EXPECT_NE(s.ini().find("PWProtected=1\n"), std::string::npos);

    auto saver = s.run({"/s"},
                       "at 1000 move 100 100\nat 1100 move 200 200\n"  // the prompt
                       "at 1200 type wrong\nat 1300 key Enter\n"       // the notice
                       "at 1400 key Enter\n"                           // the notice gone, and the prompt
                       "at 1500 key A\n"                               // a new prompt
                       "at 1600 type zORRO9\nat 1700 key Enter\n");    // the password, in other letter case
    EXPECT_EQ(saver.status, 0) << saver.err;
    std::vector<std::string> dialogs = s.calls("DialogBox");
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_NE(dialogs[0].find(" 2002 "), std::string::npos);  // the notice ends first ...
    EXPECT_NE(dialogs[1].find(" 2001 "), std::string::npos);  // ... then its prompt, refused
    EXPECT_NE(dialogs[1].find("-> 0"), std::string::npos);
    EXPECT_NE(dialogs[2].find(" 2001 "), std::string::npos);
    EXPECT_NE(dialogs[2].find("-> 1"), std::string::npos);
    EXPECT_EQ(password_of(s), std::string(kStoredZorro9));  // read, never rewritten
}

TEST(PasswordScenario, ACharacterWithoutAKeyOfItsOwnGoesToTheFieldWithTheFocus) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    // A key brings the prompt; "Ã©" has no key of its own, and belongs to
    // the field that has the focus now, not to the window the key went to.
    Scenario s;
    s.write_ini("[ScreenSaver]\nPassword=\x92\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");  // "Ã©" scrambled
    auto saver = s.run({"/s"}, "at 100 key A\nat 200 type \xc3\xa9\nat 300 key Enter\n");
    EXPECT_EQ(saver.status, 0) << saver.err;
}

TEST(PasswordScenario, ChangedAndThenCleared) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Scenario s;
    s.write_ini("[ScreenSaver]\nPassword=" + std::string(kStoredFirst) + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    const char* open = "at 100 key Shift+Tab\nat 110 key Shift+Tab\nat 120 key Enter\n";  // to Set Password, open
    auto change = s.run({"/c"}, std::string(open) +
                                    "at 200 type FIRST\nat 210 key Tab\nat 220 type second\nat 230 key Tab\n"
                                    "at 240 type Second\nat 250 key Enter\nat 300 key Escape\n");
    ASSERT_EQ(change.status, 1) << change.err;
    EXPECT_EQ(password_of(s), std::string(kStoredSecond));
    EXPECT_TRUE(HoldsNoPlainPassword(s.ini(), "second"));

    auto clear = s.run({"/c"}, std::string(open) + "at 200 type second\nat 250 key Enter\nat 300 key Escape\n");
    ASSERT_EQ(clear.status, 1) << clear.err;
    EXPECT_EQ(password_of(s), "");  // the key stays, with no value

    // Now only an empty field is the password.
    auto saver = s.run({"/s"}, "at 1000 key A\nat 1100 key Enter\n");
    EXPECT_EQ(saver.status, 0) << saver.err;
}

// A stored password that starts with an accented letter, typed in small
// letters as the old one: the new fields open to it, and the new password
// takes its place.
TEST(PasswordScenario, AnOldPasswordThatStartsWithAnAccentedLetterIsChanged) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Scenario s;
    s.write_ini("[ScreenSaver]\nPassword=" + std::string(kStoredAccented) +
                "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    const char* open = "at 100 key Shift+Tab\nat 110 key Shift+Tab\nat 120 key Enter\n";
    auto change = s.run({"/c"}, std::string(open) +
                                    "at 200 type \u00e0\u00e9\u00ee\u00f5\u00fc\u00df\n"
                                    "at 210 key Tab\nat 220 type second\nat 230 key Tab\nat 240 type Second\n"
                                    "at 250 key Enter\nat 300 key Escape\n");
    ASSERT_EQ(change.status, 1) << change.err;
    EXPECT_TRUE(s.calls("MessageBox").empty()) << s.calls("MessageBox")[0];
    EXPECT_EQ(password_of(s), std::string(kStoredSecond));
}

TEST(PasswordScenario, EachMessageOfTheChangeDialogWithItsText) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Scenario s;
    s.write_ini("[ScreenSaver]\nPassword=" + std::string(kStoredFirst) + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    const char* open = "at 100 key Shift+Tab\nat 110 key Shift+Tab\nat 120 key Enter\n";
    auto r = s.run({"/c"}, std::string(open) +
                               "at 200 type wrong\nat 210 key Enter\nat 220 key Enter\n"  // the old password is wrong
                               "at 300 type first\nat 310 key Tab\nat 320 type one\nat 330 key Tab\nat 340 type two\n"
                               "at 350 key Enter\nat 360 key Enter\n"  // new and retyped differ
                               "at 400 key Escape\nat 500 key Escape\n");
    ASSERT_EQ(r.status, 1) << r.err;
    std::vector<std::string> boxes = s.calls("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    std::string change = s.calls("CreateWindowEx")[1];
    change = change.substr(change.rfind(' ') + 1);
    EXPECT_EQ(boxes[0], "MessageBox " + change +
                            " \"The value for Old Password is not correct.\\n\\nCheck your screen-saver password, and then "
                            "try again.\" \"Change Password\" 16 -> 1");
    EXPECT_EQ(boxes[1], "MessageBox " + change +
                            " \"The values for New Password and Retype New Password do not match.\\n\\nTry again.\" "
                            "\"Change Password\" 16 -> 1");
    EXPECT_EQ(password_of(s), std::string(kStoredFirst));  // nothing written
}

TEST(PasswordScenario, NoPasswordReachesTheTraceOrStderr) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Scenario s;
    auto set = s.run({"/c"}, std::string(kOpenSetPassword) +
                                 "at 200 type Geheim42\nat 210 key Tab\nat 220 type Geheim42\nat 230 key Enter\n"
                                 "at 300 key Enter\n");
    ASSERT_EQ(set.status, 1);
    std::string trace = read_file(s.path("trace.txt"));
    EXPECT_EQ(password_of(s), std::string(kStoredGeheim42));
    EXPECT_TRUE(HoldsNoPlainPassword(s.ini(), "Geheim42"));
    auto saver = s.run({"/s"}, "at 1000 key A\nat 1100 type geheim42\nat 1200 key Enter\n");
    ASSERT_EQ(saver.status, 0);
    trace += read_file(s.path("trace.txt"));
    for (const std::string& secret : {std::string("Geheim42"), std::string("GEHEIM42"), std::string("geheim42"),
                                      std::string(kStoredGeheim42)}) {
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
        EXPECT_EQ(set.err.find(secret), std::string::npos);
        EXPECT_EQ(saver.err.find(secret), std::string::npos);
    }
    EXPECT_NE(trace.find("\"Password\" \"***\""), std::string::npos);
}

}  // namespace

namespace {

TEST(PasswordScenario, ToldToStopWhileThePromptIsUpTheSaverReleasesEverythingAndEndsWithZero) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Scenario s;
    s.write_ini("[ScreenSaver]\nPassword=" + std::string(kStoredX) + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    auto r = s.run({"/s"}, "at 1000 key A\nat 1100 type wro\nat 1200 terminate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(trace_order(s.path("trace.txt"),
                          {"DeleteObject", "KillTimer", "sndPlaySound 0", "FreeResource", "UnhookWindowsHook"}),
              (std::vector<std::string>{"DeleteObject", "KillTimer", "sndPlaySound", "FreeResource", "UnhookWindowsHook"}));
}

}  // namespace

namespace {

// When the prompt compared a guess: each check reads the stored password.
std::vector<long> compared_at(const Scenario& s) {
    std::vector<long> times;
    for (const std::string& line : s.trace())
        if (line.find(" GetPrivateProfileString \"ScreenSaver\" \"Password\" ") != std::string::npos)
            times.push_back(std::stol(line));
    return times;
}

// The first of them, and how many there were.
std::string listed(const std::vector<long>& times) {
    std::string text;
    for (std::size_t i = 0; i < times.size() && i < 16; ++i) text += std::to_string(times[i]) + " ";
    return text + (times.size() > 16 ? "... " : "") + "(" + std::to_string(times.size()) + " in all)";
}

// A program types guesses as fast as the saver takes them, for two minutes:
// a key for the prompt, four letters, Enter, Enter for the notice, every
// 20 ms.  The first three cost nothing; then each waits 2 s, 4, 8, 16, and
// 30 s from then on -- two guesses a minute -- and the right password
// still ends the run once the wait is over.
TEST(PasswordScenario, GuessesTypedAsFastAsTakenWaitLongerAfterEachWrongOneUpToHalfAMinute) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Scenario s;
    s.write_ini("[ScreenSaver]\nPassword=" + std::string(kStoredXdotool) + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    std::string script;
    for (long t = 1000; t < 121000; t += 20)
        script += "at " + std::to_string(t) + " key Space\nat " + std::to_string(t + 5) + " type wron\nat " +
                  std::to_string(t + 10) + " key Enter\nat " + std::to_string(t + 15) + " key Enter\n";
    script += "at 160000 key Enter\nat 160100 key Space\nat 160200 type xdotool\nat 160300 key Enter\n";
    auto r = s.run({"/s"}, script);
    std::vector<long> at = compared_at(s);
    ASSERT_GE(at.size(), 10u) << listed(at);
    // Each gap: the wait the guess before it cost, and no more than the
    // stream's next turn.
    const long kWaits[] = {0, 0, 0, 2000, 4000, 8000, 16000, 30000, 30000};
    for (std::size_t i = 0; i < std::size(kWaits); ++i) {
        long gap = at[i + 1] - at[i];
        EXPECT_GE(gap, kWaits[i]) << "after guess " << i + 1 << "; compared at " << listed(at);
        EXPECT_LE(gap, kWaits[i] + 40) << "after guess " << i + 1 << "; compared at " << listed(at);
    }
    long second_minute = std::count_if(at.begin(), at.end(), [](long t) { return t >= 61000 && t < 121000; });
    EXPECT_LE(second_minute, 2) << listed(at);
    EXPECT_EQ(r.status, 0) << "the right password did not end the run: " << r.err;
    EXPECT_EQ(at.back(), 160300) << listed(at);  // the right one, taken at once
}

// What is typed during the wait is dropped, not kept for its end: the
// password and Enter typed into the notice a second after the fourth wrong
// guess do nothing, the notice stays until an Enter after the wait, and the
// password typed afresh then ends the run.
TEST(PasswordScenario, KeysTypedDuringTheWaitAreDroppedAndThePasswordTypedAfterItEndsTheRun) {
    SKIP_UNLESS_DEFAULT_PASS_CONSTANT();
    Scenario s;
    s.write_ini("[ScreenSaver]\nPassword=" + std::string(kStoredXdotool) + "\n[ScreenSaver.ZEMBRAST]\nPWProtected=1\n");
    std::string script;
    for (int i = 0; i < 4; ++i) {
        long t = 1000 + i * 100;
        script += "at " + std::to_string(t) + " key A\nat " + std::to_string(t + 20) + " type wrong\nat " +
                  std::to_string(t + 40) + " key Enter\n";
        if (i < 3) script += "at " + std::to_string(t + 60) + " key Enter\n";
    }
    // The fourth guess, compared at 1340, holds the keys until 3340.
    std::string held = s.path("held.png").string(), over = s.path("over.png").string();
    script += "at 2000 snapshot " + held + "\n"
              "at 2340 key Enter\nat 2400 key Space\nat 2500 type xdotool\nat 2600 key Enter\n"
              "at 3341 snapshot " + over + "\n"
              "at 3400 key Enter\nat 3500 key A\nat 3600 type xdotool\nat 3700 key Enter\n";
    auto r = s.run({"/s"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    // The notice shows the wait: its OK greyed until it is over, then black.
    Image during = read_png(held), after = read_png(over);
    ASSERT_TRUE(during.width > 0 && during.width == after.width && during.height == after.height);
    // The letters' cores: grey during the wait, black or nearly after it.
    auto grey = [](std::uint32_t p) { return (p & 0xFF) * 0x010101u == p ? static_cast<int>(p & 0xFF) : -1; };
    int greyed = 0;
    for (int y = 0; y < during.height; ++y)
        for (int x = 0; x < during.width; ++x) {
            int was = grey(during.at(x, y)), is = grey(after.at(x, y));
            if (was >= 0x80 && was <= 0x90 && is >= 0 && is <= 0x30) ++greyed;
        }
    EXPECT_GE(greyed, 20) << "the notice's OK was not greyed during the wait";
    EXPECT_EQ(compared_at(s), (std::vector<long>{1040, 1140, 1240, 1340, 3700}));
    std::vector<std::string> notices;
    for (const std::string& line : s.trace())
        if (line.find(" DialogBox ") != std::string::npos && line.find(" 2002 ") != std::string::npos)
            notices.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(notices, (std::vector<std::string>{"1060", "1160", "1260", "3400"}));
}

}  // namespace
