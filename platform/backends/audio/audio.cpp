#include "backends/audio/audio.h"

#include <cstdlib>

namespace platform::audio {

SoundOutput::SoundOutput() : server_(!std::getenv("SDL_AUDIODRIVER")) {}

bool SoundOutput::play(std::span<const BYTE> image) {
    std::optional<mmsystem::Wave> wave = mmsystem::parse_wave(image);
    if (!wave) return false;
    if (server_ && pulse_.play(*wave)) return true;
    // No server answered: it is not asked again, and SDL plays from now on.
    if (server_ && !pulse_.available()) server_ = false;
    return sdl_.play(*wave);
}

void SoundOutput::stop() {
    pulse_.stop();
    sdl_.stop();
}

bool SoundOutput::rest_when_done() {
    bool server = pulse_.rest_when_done();
    bool device = sdl_.rest_when_done();
    return server && device;
}

}  // namespace platform::audio
