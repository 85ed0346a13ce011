// One animation step on a 1920 x 1080 screen: MoveImage (the motion, the
// picture copied to its new place, the two strips painted) and the
// presentation of what it changed, through the SDL backend -- on the
// display named by DISPLAY, or on SDL's in-memory display without one.
#include "backends/sdl/sdl.h"
#include "saver/skeleton/scrnsave.h"
#include "saver/zembrast/zembrast.h"
#include "session.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

void BM_AnimationStep(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("DISPLAY", "dummy", 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto backend = platform::sdl::make_backend({platform::DisplayMode::Windowed, {1920, 1080}}, error);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zembrast-bench";
    platform::Session session(std::move(backend), platform::application_image(), {dir / "windows", dir / "locks"});
    hMainInstance = session.task.instance();
    LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
    if (!AppInit(hMainInstance, NULL, SW_SHOWNORMAL, (LPSTR) "/s")) {
        state.SkipWithError("no saver window");
        return;
    }
    bSound = FALSE;  // the step, not the sound device
    session.gdi.present();
    for (auto _ : state) {
        MoveImage(hMainWindow);
        session.gdi.present();
    }
    DestroyWindow(hMainWindow);
}

BENCHMARK(BM_AnimationStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
