// Profile calls on large files: a read (GetPrivateProfileInt) and a write
// (WritePrivateProfileString, which reads, changes one line and replaces the
// file) on control.ini files of 1 MB and 60 MB of blank lines, the saver's
// section at the end.  The counter peak_rss_MB is the process's peak.
#include "backends/headless/headless.h"
#include "session.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

namespace {

struct Fixture {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zembrast-profile-bench";
    platform::Session session{std::make_unique<platform::headless::HeadlessBackend>(
                                  platform::Size{64, 64}, std::deque<platform::headless::ScriptEvent>{}),
                              platform::application_image(), {dir / "windows", dir / "locks", {}, {}}};

    explicit Fixture(std::size_t megabytes) {
        std::filesystem::create_directories(dir / "windows");
        std::ofstream out(dir / "windows" / "control.ini", std::ios::binary | std::ios::trunc);
        out << std::string(megabytes << 20, '\n') << "[ScreenSaver.ZEMBRAST]\nSpeed=50\n";
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_Read(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileInt("ScreenSaver.ZEMBRAST", "Speed", 0, "control.ini"));
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

void BM_Write(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        std::string v = std::to_string(40 + (++n % 2));
        benchmark::DoNotOptimize(WritePrivateProfileString("ScreenSaver.ZEMBRAST", "Speed", v.c_str(), "control.ini"));
    }
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

BENCHMARK(BM_Read)->Arg(1)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(1)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
