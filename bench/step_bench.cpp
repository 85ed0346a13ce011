// One animation step on a 1920 x 1080 screen: MoveImage (the motion, the
// picture copied to its new place, the two strips painted) and the
// presentation of what it changed, through the X11 backend -- on the
// display named by DISPLAY.
#include "saver_on_display.h"

#include <benchmark/benchmark.h>

namespace {

void BM_AnimationStep(benchmark::State& state) {
    std::string why;
    auto session = bench::saver_on_display(platform::DisplayMode::Windowed, {1920, 1080}, "", why);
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

BENCHMARK(BM_AnimationStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
