// One presentation through the X11 backend on a 1920 x 1080 screen: the
// three rectangles an animation step changes (the 116 x 116 picture and the
// two strips it uncovers) beside the whole screen.  On the display named by
// DISPLAY (Xvfb of 1920 x 1080 or more, say).
#include "display_options.h"
#include "gdi/screen.h"

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<platform::Backend> open_backend() {
    std::string error;
    auto backend =
        platform::x11::make_backend(bench::display_options(platform::DisplayMode::Windowed, {1920, 1080}), error);
    if (!backend) std::fprintf(stderr, "%s\n", error.c_str());
    return backend;
}

void present(benchmark::State& state, bool whole) {
    auto backend = open_backend();
    if (!backend) {
        state.SkipWithError("no display");
        return;
    }
    platform::Screen shown({1920, 1080});
    platform::Surface& screen = shown.pixels();
    backend->present(shown, screen.dirty());  // the first presentation shows everything
    int x = 100;
    for (auto _ : state) {
        platform::Region dirty;
        if (whole) {
            dirty.add(screen.bounds());
        } else {
            dirty.add({x, 400, x + 116, 516});     // the picture
            dirty.add({x - 5, 397, x, 513});       // the strip it left at the side
            dirty.add({x - 5, 397, x + 111, 400});  // the strip above it
        }
        screen.fill(dirty.bounds(), static_cast<platform::Pixel>(x));
        backend->present(shown, dirty);
        x = x < 1700 ? x + 5 : 100;
    }
}

void BM_PresentAnimationStep(benchmark::State& state) { present(state, false); }
void BM_PresentWholeScreen(benchmark::State& state) { present(state, true); }

BENCHMARK(BM_PresentAnimationStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWholeScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
