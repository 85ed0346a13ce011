// Sound through SDL's audio, where no sound server answers (ALSA alone) or
// SDL's driver is named (SDL_AUDIODRIVER): one WAVE image at a time, played
// from the caller's memory.  At rest it costs nothing: the device is opened for a
// sound and closed, with SDL's audio, once the sound has played out; where
// no device can be opened, SDL's audio is let go at once and not asked again.
// Closing waits for SDL's audio thread to finish its buffer, so a thread of
// ours does it, not the platform's one thread -- but for a process that can
// have no other thread: it waits then.
#pragma once

#include "mmsystem/wave.h"

#include <SDL.h>

#include <atomic>
#include <span>
#include <thread>

namespace platform::audio {

class SdlSound {
public:
    ~SdlSound();
    SdlSound() = default;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // Starts the image, cutting off the one that plays; false when it is no
    // sound this can play or there is no device to play it on.
    bool play(const mmsystem::Wave& wave);
    // After it the callback no longer reads the caller's memory, and the
    // device rests.
    void stop();
    // Closes the device once its sound has played out; cheap to ask often.
    // Whether it rests: the device closed.
    bool rest_when_done();

private:
    bool open_for(int rate, SDL_AudioFormat format, int channels);
    void close();
    void closed();  // waits for the last close
    static void SDLCALL feed(void* self, Uint8* out, int len);

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec have_{};
    bool failed_ = false;
    std::span<const BYTE> samples_;
    std::size_t position_ = 0;
    int silent_buffers_ = 0;            // handed out since the last sample
    std::atomic<bool> played_out_{false};
    std::thread closer_;
};

}  // namespace platform::audio
