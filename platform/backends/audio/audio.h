// The display backends' sound: one WAVE image at a time.  A sound server
// (PulseAudio, or PipeWire's pulse server) plays it from its own cache of
// samples, so between sounds nothing of ours runs; where none answers, or
// SDL's driver is named (SDL_AUDIODRIVER), SDL's audio plays it, its device
// open only while a sound plays.  Each is loaded the first time a sound is
// to play; a run that plays none loads neither.
#pragma once

#include "backends/audio/pulse_sound.h"
#include "backends/audio/sdl_sound.h"
#include "backends/core/sound.h"

#include <span>

namespace platform::audio {

class SoundOutput final : public Sound {
public:
    SoundOutput();

    // Starts the image, cutting off the one that plays; false when it is no
    // sound this can play or there is nothing to play it on.
    bool play(std::span<const BYTE> image) override;
    void stop() override;
    bool rest_when_done() override;

private:
    bool server_;  // a server is asked first
    PulseSound pulse_;
    SdlSound sdl_;
};

}  // namespace platform::audio
