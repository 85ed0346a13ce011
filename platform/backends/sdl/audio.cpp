/*
 * Plays one WAVE image at a time through an SDL device. play() parses the image, makes sure a
 * device of its format is open and swaps the samples in; feed(), called from SDL's audio thread,
 * copies them out and fills up with silence. The two sides share samples_ and position_, which are
 * changed only under the device lock outside the callback. The samples are not copied, so the
 * caller keeps the image alive until stop() or until another one has replaced it.
 */
#include "backends/sdl/audio.h"

#include "mmsystem/wave.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform::sdl {

namespace {

// Sound libraries without a device to open (ALSA) report it on stderr; a
// saver without sound is no error, so while the device is looked for
// stderr goes nowhere.
class QuietStderr {
public:
    // Works on descriptor 2 itself, so it also silences C libraries, and every thread of the
    // process while it lasts. The duplicate is what the destructor restores.
    QuietStderr() : saved_(::dup(2)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace

SoundOutput::~SoundOutput() {
    // Closing the device ends the callbacks, which use this object, before its members go away.
    if (device_) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundOutput::play(std::span<const BYTE> image) {
    std::optional<mmsystem::Wave> wave = mmsystem::parse_wave(image);
    if (!wave) return false;
    // WAVE stores 8-bit samples unsigned and 16-bit ones signed, low byte first.
    SDL_AudioFormat format = wave->bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (!open_for(static_cast<int>(wave->samples_per_second), format, wave->channels)) return false;
    // Without the lock feed() could see the new samples with the old position, and its subtraction
    // could wrap around.
    SDL_LockAudioDevice(device_);
    samples_ = wave->samples;
    position_ = 0;
    SDL_UnlockAudioDevice(device_);
    // SDL opens a device paused.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SoundOutput::stop() {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    // The device stays open and plays silence, ready for the next sound of the same format.
    samples_ = {};
    position_ = 0;
    SDL_UnlockAudioDevice(device_);
}

bool SoundOutput::open_for(int rate, SDL_AudioFormat format, int channels) {
    // No format changes are allowed when opening, so have_ equals what was asked for and can be
    // compared directly.
    if (device_ && have_.freq == rate && have_.format == format && have_.channels == channels) return true;
    if (failed_) return false;
    QuietStderr quiet;
    if (!initialised_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failed_ = true;  // no audio device: sounds fail quietly from now on
            return false;
        }
        initialised_ = true;
    }
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = format;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    want.callback = &SoundOutput::feed;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, 0);
    if (!device_) failed_ = true;  // nothing to play on: not asked again
    return device_ != 0;
}

void SDLCALL SoundOutput::feed(void* self, Uint8* out, int len) {
    auto* s = static_cast<SoundOutput*>(self);
    std::size_t want = static_cast<std::size_t>(len);
    std::size_t left = s->samples_.size() - s->position_;
    // With 1000 bytes left and 4096 wanted, 1000 are copied and 3096 are silence; later calls are
    // all silence.
    std::size_t n = std::min(want, left);
    if (n) std::memcpy(out, s->samples_.data() + s->position_, n);
    std::memset(out + n, s->have_.silence, want - n);
    s->position_ += n;
}

}  // namespace platform::sdl
