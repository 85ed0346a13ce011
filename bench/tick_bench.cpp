// One tick of the running saver, all of it: the sleep until the timer is
// due, the wake-up and the fetching of the host's events, the tick's
// MoveImage, and the presentation of what it changed -- the saver's own
// message loop on the SDL backend, on the display named by DISPLAY (or SDL's
// in-memory display without one).  The CPU column is the whole process's
// CPU time a tick; the wall time is mostly the sleep (ticks of 10 ms here).
#include "backends/sdl/sdl.h"
#include "saver/skeleton/scrnsave.h"
#include "saver/zembrast/zembrast.h"
#include "session.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void BM_SaverTick(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("DISPLAY", "dummy", 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zembrast-tick-bench";
    std::filesystem::create_directories(dir / "windows");
    std::ofstream(dir / "windows" / "control.ini") << "[ScreenSaver.ZEMBRAST]\nSpeed=10\n";
    std::string error;
    auto backend = platform::sdl::make_backend({platform::DisplayMode::Fullscreen, {640, 480}}, error);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::Session session(std::move(backend), platform::application_image(), {dir / "windows", dir / "locks"});
    hMainInstance = session.task.instance();
    LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
    if (!AppInit(hMainInstance, NULL, SW_SHOWNORMAL, (LPSTR) "/s")) {
        state.SkipWithError("no saver window");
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
