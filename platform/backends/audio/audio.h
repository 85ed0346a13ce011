// The display backends' sound: one WAVE image at a time.  A sound server
// (PulseAudio, or PipeWire's pulse server) plays it from its own cache of
// samples, so between sounds nothing of ours runs.  The server is spoken to
// in its own protocol on its unix socket, with no library loaded; where that
// finds no server or the server refuses it, libpulse is loaded to look for
// one as it does (a server over the network, client.conf's, the one the X
// display names); where none answers that either, or SDL's driver is named
// (SDL_AUDIODRIVER), SDL's audio plays it, its device open only while a
// sound plays.  Each step down is said once in the trace ("> sound ...").
// The libraries are loaded the first time they are to play; a run that
// plays no sound loads none.
#pragma once

#include "backends/audio/pulse_sound.h"
#include "backends/audio/pulse_wire_sound.h"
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
    enum class Path { wire, library, sdl };
    Path path_;  // the first asked
    PulseWireSound wire_;
    PulseSound pulse_;
    SdlSound sdl_;
};

}  // namespace platform::audio
