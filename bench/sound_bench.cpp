// How long the bounce sound takes to start from rest (and what naming it
// costs, at every bounce).  On a sound server
// (PulseAudio's, or PipeWire's pulse server; PULSE_SERVER names one, else
// the session's), spoken to in its protocol by the output itself ("wire")
// and, beside it, through libpulse (the way down where that finds no
// server): the request sent on the platform's thread, and the time until
// the server's reply says the sound plays (the reply that stop() waits
// for); and the first bounce of a run, the connection made and the sample
// uploaded.  Through SDL's audio: SDL's audio brought up, the device
// opened for the sound's format and started -- what a device closed between
// sounds adds before the first sample can play -- and how long the
// platform's thread spends letting it go again (the closing itself is done
// on a thread of its own), with SDL_AUDIODRIVER of the machine's (SDL's
// dummy driver when it is not set).
#include "backends/audio/audio.h"
#include "backends/audio/pulse_sound.h"
#include "backends/audio/pulse_wire_sound.h"
#include "mmsystem/wave.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <optional>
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

template <typename Output>
void BM_ServerSoundStart(benchmark::State& state, bool until_it_plays) {
    std::vector<BYTE> image = bounce();
    std::optional<platform::mmsystem::Wave> wave = platform::mmsystem::parse_wave(image);
    Output sound;
    if (!wave || !sound.play(*wave)) {  // connected, and the sample in the server's cache
        state.SkipWithError("no sound server");
        return;
    }
    sound.stop();
    for (auto _ : state) {
        if (!sound.play(*wave)) {
            state.SkipWithError("the server refused the sound");
            return;
        }
        if (until_it_plays) sound.stop();  // waits for the server's word that it plays
        state.PauseTiming();
        if (!until_it_plays) sound.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state.ResumeTiming();
    }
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

// The first bounce of a run: connected, the sample uploaded, the play sent.
void BM_ServerFirstBounce(benchmark::State& state) {
    std::vector<BYTE> image = bounce();
    std::optional<platform::mmsystem::Wave> wave = platform::mmsystem::parse_wave(image);
    for (auto _ : state) {
        platform::audio::PulseWireSound sound;
        if (!wave || !sound.play(*wave)) {
            state.SkipWithError("no sound server");
            return;
        }
        state.PauseTiming();
        sound.stop();
        state.ResumeTiming();
    }
}

// The name a sound has in the server's cache, asked again at every bounce.
void BM_SampleName(benchmark::State& state) {
    std::vector<BYTE> image = bounce();
    std::optional<platform::mmsystem::Wave> wave = platform::mmsystem::parse_wave(image);
    if (!wave) {
        state.SkipWithError("no bounce sound");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(platform::audio::sample_name(*wave));
}

void BM_WireSoundStart(benchmark::State& state, bool until_it_plays) {
    BM_ServerSoundStart<platform::audio::PulseWireSound>(state, until_it_plays);
}
void BM_LibpulseSoundStart(benchmark::State& state, bool until_it_plays) {
    BM_ServerSoundStart<platform::audio::PulseSound>(state, until_it_plays);
}

BENCHMARK_CAPTURE(BM_WireSoundStart, sent, false)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(BM_WireSoundStart, playing, true)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(BM_LibpulseSoundStart, sent, false)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(BM_LibpulseSoundStart, playing, true)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SampleName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerFirstBounce)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SoundStartFromRest)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SoundBackToRest)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
