// One animation step on a 1920 x 1080 screen: MoveImage (the motion, the
// picture copied to its new place, the two strips painted) and the
// presentation of what it changed, through the X11 backend -- on the
// display named by DISPLAY: in a desktop window, where the platform draws
// in memory shared with the server, and as the saver runs (full screen),
// where the server keeps the screen and the step is two requests to it.
#include "saver_on_display.h"

#include <benchmark/benchmark.h>

namespace {

void step(benchmark::State& state, platform::DisplayMode mode) {
    std::string why;
    auto session = bench::saver_on_display(mode, {1920, 1080}, "", why);
    if (!session) {
        state.SkipWithError(why.c_str());
        return;
    }
    bSound = FALSE;  // the step, not the sound device
    session->gdi.present();
    for (auto _ : state) {
        MoveImage(hMainWindow);
        session->gdi.present();
    }
    DestroyWindow(hMainWindow);
}

void BM_AnimationStep(benchmark::State& state) { step(state, platform::DisplayMode::Windowed); }
void BM_AnimationStepOnTheServer(benchmark::State& state) { step(state, platform::DisplayMode::Fullscreen); }

BENCHMARK(BM_AnimationStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationStepOnTheServer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
