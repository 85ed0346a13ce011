// One animation step at a time: where the picture goes, when it bounces and
// sounds, when it starts again, and what a step paints.
#include "saver/skeleton/scrnsave.h"
#include "saver/zembrast/zembrast.h"
#include "support/picture.h"
#include "support/platform_test.h"
#include "support/windows.h"

#include <map>

using namespace testsupport;

namespace {

// The position is the one after the whole step. When a step bounces and also starts the picture
// again, x and y hold the start position while both flags are still set.
struct Step {
    int x, y;
    bool bounced;
    bool sounded;
};

// MoveImage works on globals, which the fixture fills itself instead of opening the saver's
// window. The vertical velocity is not among the values set here: it carries over from one Run to
// the next unless a recycle has put it back to 0. A test that calls Run twice therefore needs its
// first run to leave the velocity at 0.
class Motion : public PlatformTest {
protected:
    void SetUp() override {
        Start("", {640, 480});
        hMainInstance = session->task.instance();
        register_recorder();
        window_ = make_window(0, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
        hbmImage = LoadBitmap(hMainInstance, "Krelvanor");
        HGLOBAL wave = LoadResource(hMainInstance, FindResource(hMainInstance, "Sound", "WAVE"));
        lpWave = (LPSTR)LockResource(wave);
        ASSERT_TRUE(hbmImage);
        ASSERT_TRUE(lpWave);
        // The defaults.
        xPosInit = -110, yPosInit = 0, xVelocInit = 5, nGravity = 3, bSound = TRUE;
    }

    // Runs the steps from the start position; step n of the result is
    // steps[n - 1].
    std::vector<Step> Run(int count) {
        xPos = xPosInit;
        yPos = yPosInit;
        std::vector<Step> steps;
        for (int i = 0; i < count; ++i) {
            // A bounce sets this flag and a single step does not take it back, so without the
            // reset all steps after the first bounce would count as bounces.
            bBottom = FALSE;
            // The sound is seen only in the call log, so a step has sounded when the log is longer
            // after it than before.
            std::size_t sounds = Calls("sndPlaySound").size();
            MoveImage(window_);
            steps.push_back({xPos, yPos, bBottom != 0, Calls("sndPlaySound").size() > sounds});
        }
        return steps;
    }

    // The results are step numbers counted from 1, while the vector counts from 0.
    static std::vector<int> Bounces(const std::vector<Step>& steps, int from = 1) {
        std::vector<int> out;
        for (std::size_t i = static_cast<std::size_t>(from - 1); i < steps.size(); ++i)
            if (steps[i].bounced) out.push_back(static_cast<int>(i + 1));
        return out;
    }

    // The vertical velocity after step n, from the positions around it.
    static int Velocity(const std::vector<Step>& s, int n) {
        // A bounce turns the velocity round after the move, hence the changed sign: step 16 goes
        // from 360 to 408, moves 48 and leaves with -48. Step 1 is measured from y 0, so this
        // holds only for a start at 0, and not for a step that recycled.
        int moved = s[n - 1].y - (n >= 2 ? s[n - 2].y : 0);
        return s[n - 1].bounced ? -moved : moved;
    }

    HWND window_;
};

// Gravity is added before the move, and a bounce just reverses the velocity. That alone costs
// height: leaving 408 with -48, the picture is back at 408 after 31 steps with -48 + 31 * 3 = 45,
// so step 47 leaves with -45.
TEST_F(Motion, TheWorkedExampleWithTheDefaults) {
    std::vector<Step> s = Run(152);
    struct Row {
        int step, x, y, velocity;
    };
    const Row rows[] = {{1, -105, 3, 3},    {2, -100, 9, 6},    {3, -95, 18, 9},   {4, -90, 30, 12},
                        {5, -85, 45, 15},   {15, -35, 360, 45}, {16, -30, 408, -48}, {17, -25, 363, -45},
                        {47, 125, 408, -45}, {150, 640, 249, -12}};
    for (const Row& r : rows) {
        EXPECT_EQ(s[r.step - 1].x, r.x) << "step " << r.step;
        EXPECT_EQ(s[r.step - 1].y, r.y) << "step " << r.step;
        EXPECT_EQ(Velocity(s, r.step), r.velocity) << "step " << r.step;
    }
    EXPECT_EQ(Bounces(s), (std::vector<int>{16, 47, 75, 100, 123, 144}));
    std::vector<int> after;
    for (int b : {16, 47, 75, 100, 123, 144}) after.push_back(Velocity(s, b));
    EXPECT_EQ(after, (std::vector<int>{-48, -45, -39, -36, -33, -30}));
    EXPECT_TRUE(s[15].sounded);
    EXPECT_EQ(s[150].x, -110);  // step 151: 645 > 640, recycled
    EXPECT_EQ(s[150].y, 0);
    EXPECT_EQ(s[151].y, 3);  // with the velocity back at 0
}

// Near the end the velocity after a bounce is -3. The next step makes it 0, nothing moves and no
// bounce is counted; the one after moves 3 down and bounces again. So from step 243 the picture
// sinks 3 pixels every two steps. At 480 in step 319 it still stays, and only 483 is past the
// limit.
TEST_F(Motion, WithoutHorizontalSpeedThePictureSinksThroughTheBottom) {
    xVelocInit = 0;
    std::vector<Step> s = Run(322);
    std::vector<int> expected{16, 47, 75, 100, 123, 144, 163, 180, 195, 208, 219, 228, 235, 240, 243};
    for (int n = 245; n <= 321; n += 2) expected.push_back(n);
    EXPECT_EQ(Bounces(s), expected);
    for (const Step& step : s) EXPECT_EQ(step.x, -110);
    EXPECT_EQ(s[242].y, 366);
    EXPECT_EQ(s[244].y, 369);
    EXPECT_EQ(s[318].y, 480);
    EXPECT_TRUE(s[320].bounced && s[320].sounded);  // step 321: y 483 bounces ...
    EXPECT_EQ(s[320].y, 0);                          // ... and starts again
}

// The first run ends on a recycle, so the second begins with velocity 0 and, with no gravity,
// keeps its height. INT has 16 bits here: step 6531 reaches -32765, and the next 5 to the left
// give -32770, which wraps to 32766, beyond the right edge.
TEST_F(Motion, ToTheLeftNothingTestsTheEdgeUntilXWrapsPastTheSmallestNumber) {
    xVelocInit = -5;
    std::vector<Step> s = Run(321);
    EXPECT_EQ(s[320].y, 0) << "recycled at step 321, sunk through the bottom";
    EXPECT_TRUE(s[320].sounded);
    nGravity = 0;
    s = Run(6533);
    EXPECT_EQ(s[6530].x, static_cast<INT>(-110 - 5 * 6531));
    EXPECT_EQ(s[6531].x, -110) << "x wrapped to a large positive value at step 6532";
    EXPECT_TRUE(Bounces(s).empty());
}

// At x 640 the picture still stays, and 645 recycles it. With gravity -3, y after n steps is -3 *
// n * (n + 1) / 2, so -32634 at step 147. Step 148 takes off 444 more, and -33078 wraps to 32458,
// below the bottom. It recycles without a bounce because the velocity points upwards.
TEST_F(Motion, GravityZeroNeverBouncesAndNegativeGravityWrapsAtStep148) {
    nGravity = 0;
    std::vector<Step> s = Run(151);
    EXPECT_TRUE(Bounces(s).empty());
    EXPECT_EQ(s[149].x, 640);
    EXPECT_EQ(s[150].x, -110);

    nGravity = -3;
    yPosInit = 0;
    s = Run(148);
    EXPECT_EQ(s[146].y, static_cast<INT>(-3 * 147 * 148 / 2));
    EXPECT_EQ(s[147].x, -110) << "y wrapped past the smallest number: recycled at step 148";
    EXPECT_EQ(s[147].y, 0);
    EXPECT_TRUE(Bounces(s).empty());
}

// The first move goes to 503, which bounces and is also past 480, so the same step recycles to 500
// with velocity 0 and the next one repeats it.
TEST_F(Motion, AStartBelowTheBottomBouncesAndRecyclesAtEveryStep) {
    yPosInit = 500;
    std::vector<Step> s = Run(5);
    for (const Step& step : s) {
        EXPECT_TRUE(step.bounced && step.sounded);
        EXPECT_EQ(step.y, 500);
    }
}

// The picture moves only in odd steps, 3 pixels each time. Step 53 is the 27th move, and 400 + 27
// * 3 = 481 is the first y past 480.
TEST_F(Motion, AStartOverlappingTheBottomSinksThreePixelsEveryTwoSteps) {
    yPosInit = 400;
    xVelocInit = 0;
    std::vector<Step> s = Run(54);
    EXPECT_EQ(s[0].y, 403);
    EXPECT_TRUE(s[0].bounced);
    EXPECT_EQ(s[1].y, 403);  // velocity 0: no movement
    EXPECT_FALSE(s[1].bounced);
    EXPECT_EQ(s[2].y, 406);
    EXPECT_TRUE(s[2].bounced);
    EXPECT_TRUE(s[52].bounced && s[52].sounded);  // step 53: y 481
    EXPECT_EQ(s[52].y, 400);                       // recycled
    EXPECT_EQ(s[53].y, 403);                       // and round again
}

// A bounce is silent without the sound setting or without the sound.  The
// vertical velocity lives on from step to step (only a recycle sets it
// back), so each row starts in a process of its own.
class SilentBounce : public Motion, public ::testing::WithParamInterface<const char*> {};

// Each row takes away one of the two conditions and leaves the other as SetUp made it. Step 16 is
// the first bounce with the defaults.
TEST_P(SilentBounce, Rows) {
    if (std::string(GetParam()) == "sound_off") bSound = FALSE;
    else lpWave = NULL;
    std::vector<Step> s = Run(16);
    EXPECT_TRUE(s[15].bounced);
    EXPECT_FALSE(s[15].sounded);
}

INSTANTIATE_TEST_SUITE_P(Motion, SilentBounce, ::testing::Values("sound_off", "no_sound_image"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Motion, AStepDrawsThePictureAndPaintsTheUncoveredStripsBlack) {
    auto& screen = session->gdi.screen();
    const platform::Pixel black = platform::rgb(0, 0, 0), white = platform::rgb(255, 255, 255);
    // Run sets the start position without drawing there, so on a white screen whatever is not
    // white afterwards was painted by this one step.
    screen.fill(screen.bounds(), white);
    xPosInit = 100;
    yPosInit = 50;
    Run(1);  // to (105, 53)
    // The whole screen: the picture at its new place, the strips of the old
    // place black (5 wide at the left, 3 high at the top), nothing else.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool picture = x >= 105 && x < 105 + kPictureSize && y >= 53 && y < 53 + kPictureSize;
            bool strip = (x >= 100 && x < 105 && y >= 50 && y < 50 + kPictureSize) ||
                         (x >= 100 && x < 100 + kPictureSize && y >= 50 && y < 53);
            platform::Pixel expected = picture ? testsupport::picture().at(x - 105, y - 53) : strip ? black : white;
            ASSERT_EQ(screen.at(x, y), expected) << "at " << x << "," << y;
        }
    EXPECT_EQ(session->gdi.live_dcs(), 0u);
}

// The picture's old columns ran from 300 to 415 and the new ones end at 410, so 411 to 415 are
// uncovered. The side strip is taken from old x to new x, which is empty when moving left, and
// these columns keep their white below the top band.
TEST_F(Motion, MovingLeftPaintsNothingForTheInvertedStrip) {
    auto& screen = session->gdi.screen();
    screen.fill(screen.bounds(), platform::rgb(255, 255, 255));
    xPosInit = 300;
    yPosInit = 50;
    xVelocInit = -5;
    Run(1);  // to (295, 53): the first strip runs from 300 to 295
    EXPECT_EQ(screen.at(412, 100), platform::rgb(255, 255, 255)) << "the old place's right edge is not the strip's";
    EXPECT_EQ(screen.at(412, 51), platform::rgb(0, 0, 0)) << "the band above the new place";
}

// The handle is cleared as well as deleted, since the missing picture is recognised by NULL. The
// device context count shows that this path holds none back either.
TEST_F(Motion, WithoutAPictureNothingIsDrawnButThePictureStillMoves) {
    DeleteObject(hbmImage);
    hbmImage = NULL;
    std::vector<Step> s = Run(3);
    EXPECT_EQ(s[2].x, -95);
    EXPECT_EQ(session->gdi.live_dcs(), 0u);
}

}  // namespace

namespace {

class SaverWindow : public PlatformTest {};

// The counts are read after WinMain has returned but while the session still exists, so anything
// left over is what the saver itself did not give back.
TEST_F(SaverWindow, ARunGivesBackEveryDeviceContextBitmapResourceAndTimer) {
    Start("at 3000 key A\n");
    ASSERT_EQ(RunWinMain("/s"), 0);
    EXPECT_EQ(session->gdi.live_dcs(), 0u);
    EXPECT_EQ(session->gdi.live_objects(), 0u);
    EXPECT_EQ(session->resources.loaded(), 0u);
    EXPECT_EQ(session->queue.timer_count(), 0u);
    EXPECT_EQ(session->task.live_proc_instances(), 0);
}

TEST_F(SaverWindow, ATickOfAnyIdCountsAndThePauseHoldsForTenTicks) {
    Start("at 100000 key A\n");
    hMainInstance = session->task.instance();
    LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
    // The long interval keeps the window's own timer from adding ticks between those sent here.
    // The file must be written before AppInit, as the window reads its settings when it opens.
    write_file(Ini(), "[ScreenSaver.ZEMBRAST]\nSpeed=60000\n");  // the test gives the ticks itself
    ASSERT_TRUE(AppInit(hMainInstance, NULL, SW_SHOWNORMAL, (LPSTR) "/s"));
    for (int i = 0; i < 16; ++i) SendMessage(hMainWindow, WM_TIMER, static_cast<WPARAM>(i * 7), 0);
    ASSERT_EQ(yPos, 408);  // bounced at the sixteenth
    for (int i = 0; i < 10; ++i) {
        SendMessage(hMainWindow, WM_TIMER, 200, 0);
        EXPECT_EQ(yPos, 408) << "tick " << i + 1 << " of the pause";
    }
    // The tenth tick ends the pause but does not move the picture yet. The eleventh does, with the
    // velocity kept through the pause: -48 + 3 = -45, and 408 - 45 = 363.
    EXPECT_FALSE(bBottom);
    SendMessage(hMainWindow, WM_TIMER, 200, 0);
    EXPECT_EQ(yPos, 363);
}

}  // namespace
