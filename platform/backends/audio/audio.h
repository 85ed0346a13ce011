// Sound through SDL's audio: one WAVE image at a time, played from the
// caller's memory.  At rest it costs nothing: the device is opened for a
// sound and closed, with SDL's audio, once the sound has played out; where
// no device can be opened, SDL's audio is let go at once and not asked again.
// Closing waits for SDL's audio thread to finish its buffer, so a thread of
// ours does it, not the platform's one thread.
#pragma once

#include "backends/core/sound.h"

#include <SDL.h>

#include <atomic>
#include <span>
#include <thread>

namespace platform::audio {

class SoundOutput final : public Sound {
public:
    ~SoundOutput() override;
    SoundOutput() = default;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts the image, cutting off the one that plays; false when it is no
    // sound this can play or there is no device to play it on.
    bool play(std::span<const BYTE> image) override;
    // After it the callback no longer reads the caller's memory, and the
    // device rests.
    void stop() override;
    // Closes the device once its sound has played out; whether it is closed.
    bool rest_when_done() override;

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
