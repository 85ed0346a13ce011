// The sound a display backend plays: one WAVE image at a time, from the
// caller's memory (a sound server, or SDL's audio, natively; Web Audio on a
// page).
#pragma once

#include <windows.h>

#include <span>

namespace platform {

class Sound {
public:
    virtual ~Sound() = default;
    // Starts the image, cutting off the one that plays; false when it is no
    // sound this can play or there is nothing to play it on.
    virtual bool play(std::span<const BYTE> image) = 0;
    // After it the caller's memory is no longer read.
    virtual void stop() = 0;
    // Lets the output rest once its sound has played out; whether it rests
    // (then it is not asked again until the next sound).
    virtual bool rest_when_done() { return true; }
};

}  // namespace platform
