// The bouncing picture from outside: snapshots of a headless 640 x 480 run
// show the picture exactly where the motion puts it, on black, with the
// pause after each bounce, the start again at tick 211, and the bounce sound
// in the trace.
#include "support/picture.h"
#include "support/png.h"
#include "support/scenario.h"
#include "support/trace_file.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Whether a snapshot is the 640 x 480 screen, black but for the picture at (x, y).
::testing::AssertionResult PictureAt(const Image& shot, int x, int y) {
    if (shot.width != 640 || shot.height != 480) return ::testing::AssertionFailure() << "no 640 x 480 snapshot";
    return testsupport::PictureAt(shot, {x, y});
}

constexpr int kTick = 50;  // the default Speed

TEST(PictureScenario, SnapshotsShowThePictureWhereTheMotionPutsItWithThePauseAndTheStartAgain) {
    Scenario s;
    struct Shot {
        int tick;
        int x, y;
        const char* what;
    } shots[] = {
        {3, -95, 18, "step 3"},
        {16, -30, 408, "step 16: the first bounce, overlapping the bottom"},
        {17, -30, 408, "the first tick of the pause"},
        {26, -30, 408, "the tenth and last tick of the pause"},
        {27, -25, 363, "step 17, on the eleventh tick"},
        {210, 640, 249, "step 150: x at the right edge, and not started again"},
        {211, -110, 0, "step 151: started again"},
    };
    std::string script;
    for (const Shot& shot : shots)
        script += "at " + std::to_string(shot.tick * kTick) + " snapshot " + s.path(std::to_string(shot.tick) + ".png").string() + "\n";
    script += "at 10600 key A\n";
    auto result = s.run({"/s"}, script);
    ASSERT_EQ(result.status, 0) << result.err;
    for (const Shot& shot : shots)
        EXPECT_TRUE(PictureAt(read_png(s.path(std::to_string(shot.tick) + ".png").string()), shot.x, shot.y))
            << shot.what;

    std::vector<std::string> sounds = s.calls("sndPlaySound");
    ASSERT_EQ(sounds.size(), 7u);  // six bounces, and the stop at the end
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sounds[i], "sndPlaySound \"<memory>\" 7 -> 1");
    EXPECT_EQ(sounds[6], "sndPlaySound 0 0 -> 1");
}

// The timer keeps its period when each tick takes time to handle: after a
// second of ticks that each cost the clock, the picture is where it is
// after a second of ticks that cost nothing.
TEST(PictureScenario, TicksThatTakeTimeKeepTheTimersPeriod) {
    std::vector<std::uint32_t> pictures[2];
    for (int busy : {0, 1}) {
        Scenario s;
        std::string shot = s.path("at_one_second.png").string();
        std::string script = std::string(busy ? "at 0 busy 9\n" : "") + "at 1000 snapshot " + shot + "\nat 3000 snapshot " +
                             shot + ".3\nat 3100 key A\n";
        auto r = s.run({"/s"}, script);
        ASSERT_EQ(r.status, 0) << r.err;
        pictures[busy] = read_png(shot).pixels;
        std::vector<std::uint32_t> later = read_png(shot + ".3").pixels;
        pictures[busy].insert(pictures[busy].end(), later.begin(), later.end());
    }
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the ticks that took time fell behind";
}

// Every speed the settings take runs: a tick each Speed milliseconds, 10 at
// the least (0 among them), the picture a step further each tick.
TEST(PictureScenario, EachSpeedMovesThePictureATickAnInterval) {
    struct Row {
        int speed, interval;
    } rows[] = {{0, 10}, {1, 10}, {10, 10}, {50, 50}, {333, 333}, {65535, 65535}};
    for (const Row& row : rows) {
        Scenario s;
        s.write_ini("[ScreenSaver.ZEMBRAST]\nSpeed=" + std::to_string(row.speed) + "\n");
        std::string third = s.path("3.png").string(), before_fourth = s.path("3b.png").string();
        auto result = s.run({"/s"}, "at " + std::to_string(3 * row.interval) + " snapshot " + third + "\nat " +
                                        std::to_string(4 * row.interval - 1) + " snapshot " + before_fourth + "\nat " +
                                        std::to_string(4 * row.interval) + " key A\n");
        ASSERT_EQ(result.status, 0) << "Speed=" << row.speed << ": " << result.err;
        EXPECT_TRUE(PictureAt(read_png(third), -95, 18)) << "Speed=" << row.speed << ": not at step 3 at tick 3";
        EXPECT_TRUE(PictureAt(read_png(before_fourth), -95, 18))
            << "Speed=" << row.speed << ": past step 3 before the fourth tick";
    }
}

TEST(PictureScenario, WithTheSoundOffNoBounceSounds) {
    Scenario s;
    s.write_ini("[ScreenSaver.ZEMBRAST]\nSound=0\n");
    auto result = s.run({"/s"}, "at 10600 key A\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(s.calls("sndPlaySound"), (std::vector<std::string>{"sndPlaySound 0 0 -> 1"}));
}

TEST(PictureScenario, WithoutThePauseEveryTickMovesThePicture) {
    Scenario s;
    s.write_ini("[ScreenSaver.ZEMBRAST]\nPause at bottom=0\n");
    auto result = s.run({"/s"}, "at 850 snapshot " + s.path("17.png").string() + "\nat 900 key A\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(PictureAt(read_png(s.path("17.png").string()), -25, 363));
}

TEST(PictureScenario, TheSaverReleasesEverythingItTookWhenItEnds) {
    Scenario s;
    auto result = s.run({"/s"}, "at 900 key A\n");
    ASSERT_EQ(result.status, 0) << result.err;
    // In this order: the sound stops before its memory goes.
    EXPECT_EQ(trace_order(s.path("trace.txt"), {"DeleteObject", "KillTimer", "sndPlaySound 0", "GlobalUnlock",
                                                "FreeResource", "PostQuitMessage"}),
              (std::vector<std::string>{"DeleteObject", "KillTimer", "sndPlaySound", "GlobalUnlock", "FreeResource",
                                        "PostQuitMessage"}));
}

}  // namespace
