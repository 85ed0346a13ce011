#include "backends/audio/audio.h"

#include "trace/trace.h"

#include <cstdlib>

namespace platform::audio {

SoundOutput::SoundOutput() : path_(std::getenv("SDL_AUDIODRIVER") ? Path::sdl : Path::wire) {}

bool SoundOutput::play(std::span<const BYTE> image) {
    std::optional<mmsystem::Wave> wave = mmsystem::parse_wave(image);
    if (!wave) return false;
    // A way that has no server is not asked again; one whose server
    // refused this sound alone stays first, and SDL plays this one.
    if (path_ == Path::wire) {
        if (wire_.play(*wave)) return true;
        if (!wire_.available()) {
            std::string server = wire_.server().empty() ? "" : " " + wire_.server();
            trace::write_line("> sound server" + server + ": " + wire_.why_not() + "; libpulse looks for one");
            path_ = Path::library;
        }
    }
    if (path_ == Path::library) {
        if (pulse_.play(*wave)) return true;
        if (!pulse_.available()) {
            trace::write_line("> sound libpulse found no server; SDL's audio plays");
            path_ = Path::sdl;
        }
    }
    return sdl_.play(*wave);
}

void SoundOutput::stop() {
    wire_.stop();
    pulse_.stop();
    sdl_.stop();
}

bool SoundOutput::rest_when_done() {
    bool server = wire_.rest_when_done();
    bool library = pulse_.rest_when_done();
    bool device = sdl_.rest_when_done();
    return server && library && device;
}

}  // namespace platform::audio
