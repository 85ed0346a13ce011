// The saver run from outside: zembrast /s headless with a script, judged by
// its exit status and its trace.
#include "support/scenario.h"

#include <gtest/gtest.h>

using testsupport::Scenario;

namespace {

constexpr int kEnded = 0;       // the saver closed
constexpr int kStillRuns = 3;   // the script ran out while it ran

TEST(SaverScenario, TheFirstMovementOnlyRecordsAndTheNextEndsItBeyondThreePixels) {
    // The rows pin the distance as the sum of both offsets, which must exceed three. 2+1 and 3+0
    // keep it running, while 2+2 ends it although neither offset passes two. The negative row
    // shows that the sign is dropped.
    struct Row {
        int dx, dy;
        int status;
    } rows[] = {{2, 1, kStillRuns}, {3, 0, kStillRuns}, {2, 2, kEnded}, {-4, 0, kEnded}, {0, 4, kEnded}};
    for (const Row& r : rows) {
        Scenario s;
        // The first move only sets the reference point, so the second is measured from 10,10: the
        // row {-4, 0} moves to 6,10.
        std::string script = "at 100 move 10 10\nat 200 move " + std::to_string(10 + r.dx) + " " +
                             std::to_string(10 + r.dy) + "\n";
        auto result = s.run({"/s"}, script);
        EXPECT_EQ(result.status, r.status) << r.dx << ", " << r.dy << "\n" << result.err;
    }
}

TEST(SaverScenario, AFirstMovementHoweverFarOnlyRecords) {
    Scenario s;
    auto result = s.run({"/s"}, "at 100 move 0 0\n");  // from the centre to the corner
    EXPECT_EQ(result.status, kStillRuns);
    // The whole of stderr is compared, so a warning or any other extra line fails the test too.
    EXPECT_EQ(result.err, "script ended\n");
}

TEST(SaverScenario, AnyKeyAndAnyButtonEndIt) {
    // Modifiers alone and chords count as keys. 639,479 is the last pixel of the default 640 by
    // 480 screen.
    const char* lines[] = {"key A", "key Alt", "key F1", "key Enter", "key Shift+Tab", "type x",
                           "click 5 5 left", "click 5 5 right", "click 639 479 middle"};
    for (const char* line : lines) {
        // A new Scenario for each line, so that the calls counted below come from this run alone.
        Scenario s;
        auto result = s.run({"/s"}, std::string("at 500 ") + line + "\n");
        EXPECT_EQ(result.status, kEnded) << line << "\n" << result.err;
        std::vector<std::string> posted = s.calls("PostMessage");
        // Exactly one close is posted for each input. This must be an ASSERT, since posted[0] is
        // read next.
        ASSERT_EQ(posted.size(), 1u) << line;
        EXPECT_NE(posted[0].find(" 16 0 0 -> 1"), std::string::npos) << posted[0];  // WM_CLOSE
    }
}

TEST(SaverScenario, TheTraceShowsTheWindowTheTimerAndTheHelpMessage) {
    Scenario s;
    // The interval differs from the timer's id, 200, so the SetTimer line below shows which number
    // came from the ini.
    s.write_ini("[ScreenSaver.ZEMBRAST]\nSpeed=120\n");
    auto result = s.run({"/s"}, "at 1000 key Escape\n");
    ASSERT_EQ(result.status, kEnded) << result.err;
    EXPECT_EQ(s.calls("RegisterWindowMessage"),
              (std::vector<std::string>{"RegisterWindowMessage \"ScreenSaver.ZEMBRAST\" -> 49152"}));
    EXPECT_EQ(s.calls("RegisterClass"),
              (std::vector<std::string>{"RegisterClass \"WindowsScreenSaverClass\" 0x0000080B -> 49153"}));
    std::vector<std::string> created = s.calls("CreateWindowEx");
    ASSERT_EQ(created.size(), 1u);
    // The handle after the arrow is cut off here and used below instead.
    EXPECT_EQ(created[0].substr(0, created[0].find(" -> ")),
              "CreateWindowEx 0x00000008 \"WindowsScreenSaverClass\" \"\" 0x90000000 0 0 640 480 0x0000");
    // The four skipped characters are the arrow with its spaces. The timer and destroy lines must
    // name this same window.
    std::string hwnd = created[0].substr(created[0].find(" -> ") + 4);
    EXPECT_EQ(s.calls("SetTimer"), (std::vector<std::string>{"SetTimer " + hwnd + " 200 120 -> 200"}));
    EXPECT_EQ(s.calls("KillTimer"), (std::vector<std::string>{"KillTimer " + hwnd + " 200 -> 1"}));
    EXPECT_EQ(s.calls("DestroyWindow"), (std::vector<std::string>{"DestroyWindow " + hwnd + " -> 1"}));
}

TEST(SaverScenario, TheSaverCoversTheScreenOfTheRun) {
    Scenario s;
    s.env["ZEMBRAST_SCREEN"] = "800x600";
    auto result = s.run({"/s"}, "at 10 key A\n");
    ASSERT_EQ(result.status, kEnded) << result.err;
    std::vector<std::string> created = s.calls("CreateWindowEx");
    ASSERT_EQ(created.size(), 1u);
    // The spaces on both sides keep a longer number, such as 1800, from matching.
    EXPECT_NE(created[0].find(" 0 0 800 600 "), std::string::npos) << created[0];
}

TEST(ConfigScenario, TheConfigurationRunEndsWithOneHoweverTheDialogEnds) {
    for (const char* sw : {"/c", "-C", "", "/c:1"}) {
        for (const char* end : {"key Escape", "key Enter"}) {
            Scenario s;
            // The empty switch stands for a run with no argument at all, not for an empty
            // argument.
            auto result = s.run(sw[0] ? std::vector<std::string>{sw} : std::vector<std::string>{},
                                std::string("at 100 ") + end + "\n");
            EXPECT_EQ(result.status, 1) << sw << "\n" << result.err;
            EXPECT_EQ(s.calls("DialogBox").size(), 1u) << sw;
            // No window class registered means that the saver itself never started.
            EXPECT_TRUE(s.calls("RegisterClass").empty()) << sw;
        }
    }
}

TEST(ConfigScenario, ArgumentsAreJoinedIntoOneCommandLine) {
    Scenario s;
    // "/s" and "x" as two arguments make the command line "/s x": no switch.
    auto result = s.run({"/s", "x"}, "at 100 key Escape\n");
    // Status 1 is what a configuration run returns, whereas "/s" alone would end with 0.
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(s.calls("RegisterClass").empty());
}

}  // namespace
