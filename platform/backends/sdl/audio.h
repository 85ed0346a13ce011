// Sound through SDL's audio: one WAVE image at a time, played from the
// caller's memory.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <span>

namespace platform::sdl {

class SoundOutput {
public:
    ~SoundOutput();
    SoundOutput() = default;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts the image, cutting off the one that plays; false when it is no
    // sound this can play or there is no device to play it on.
    bool play(std::span<const BYTE> image);
    // After it the callback no longer reads the caller's memory.
    void stop();

private:
    bool open_for(int rate, SDL_AudioFormat format, int channels);
    static void SDLCALL feed(void* self, Uint8* out, int len);

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec have_{};
    bool initialised_ = false;
    bool failed_ = false;
    std::span<const BYTE> samples_;
    std::size_t position_ = 0;
};

}  // namespace platform::sdl
