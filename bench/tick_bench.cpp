// One tick of the running saver, all of it: the sleep until the timer is
// due, the wake-up and the fetching of the host's events, the tick's
// MoveImage, and the presentation of what it changed -- the saver's own
// message loop on the X11 backend, on the display named by DISPLAY.  The CPU column is the whole process's
// CPU time a tick; the wall time is mostly the sleep (ticks of 10 ms here).
#include "saver_on_display.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SaverTick(benchmark::State& state) {
    std::string why;
    auto session =
        bench::saver_on_display(platform::DisplayMode::Fullscreen, {640, 480}, "[ScreenSaver.ZEMBRAST]\nSpeed=10\n", why);
    if (!session) {
        state.SkipWithError(why.c_str());
        return;
    }
    MSG msg;
    for (auto _ : state) {
        // The loop of WinMain, until it has handled one tick.
        do {
            GetMessage(&msg, NULL, 0, 0);
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } while (msg.message != WM_TIMER);
    }
    DestroyWindow(hMainWindow);
}

BENCHMARK(BM_SaverTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
