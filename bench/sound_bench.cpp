// How long the bounce sound takes to start from rest: SDL's audio brought
// up, the device opened for the sound's format and started -- what a device
// closed between sounds adds before the first sample can play -- and how long
// the platform's thread spends letting it go again (the closing itself is
// done on a thread of its own).  With SDL_AUDIODRIVER of the machine's (SDL's
// dummy driver when it is not set).
#include "backends/audio/audio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::vector<BYTE> bounce() {
    std::ifstream in(SOURCE_DIR "/saver/resources/bounce.wav", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    return {bytes.begin(), bytes.end()};
}

void BM_SoundStartFromRest(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // unless the machine names one
    std::vector<BYTE> wave = bounce();
    platform::audio::SoundOutput sound;
    for (auto _ : state) {
        if (!sound.play(wave)) {
            state.SkipWithError("no audio device");
            return;
        }
        state.PauseTiming();
        sound.stop();  // back to rest, as between two bounces
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.ResumeTiming();
    }
}

void BM_SoundBackToRest(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // unless the machine names one
    std::vector<BYTE> wave = bounce();
    platform::audio::SoundOutput sound;
    for (auto _ : state) {
        state.PauseTiming();
        if (!sound.play(wave)) {
            state.SkipWithError("no audio device");
            return;
        }
        state.ResumeTiming();
        sound.stop();
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.ResumeTiming();
    }
}

BENCHMARK(BM_SoundStartFromRest)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SoundBackToRest)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
