#include "backends/audio/sdl_sound.h"

#include "backends/audio/sdl_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace platform::audio {

namespace {

// Sound libraries without a device to open (ALSA) report it on stderr; a
// saver without sound is no error, so while the device is looked for
// stderr goes nowhere.
class QuietStderr {
public:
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

SdlSound::~SdlSound() {
    close();
    closed();
}

bool SdlSound::play(const mmsystem::Wave& wave) {
    SDL_AudioFormat format = wave.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (!open_for(static_cast<int>(wave.samples_per_second), format, wave.channels)) return false;
    sdl_audio()->lock_device(device_);
    samples_ = wave.samples;
    position_ = 0;
    silent_buffers_ = 0;
    played_out_ = false;
    sdl_audio()->unlock_device(device_);
    sdl_audio()->pause_device(device_, 0);
    return true;
}

void SdlSound::stop() { close(); }

bool SdlSound::rest_when_done() {
    if (device_ && played_out_) close();
    return !device_;
}

void SdlSound::close() {
    if (!device_) return;
    // From here the callback plays silence: nothing reads the caller's
    // memory any more.  The device and SDL's audio go on a thread of ours.
    sdl_audio()->lock_device(device_);
    samples_ = {};
    position_ = 0;
    sdl_audio()->unlock_device(device_);
    closed();
    auto close_device = [device = device_] {
        sdl_audio()->close_device(device);
        sdl_audio()->quit_subsystem(SDL_INIT_AUDIO);
    };
    device_ = 0;
    try {
        closer_ = std::thread(close_device);
    } catch (const std::system_error&) {
        // No thread to be had (the process limit reached): the wait is
        // this thread's, once.
        close_device();
    }
}

void SdlSound::closed() {
    if (closer_.joinable()) closer_.join();
}

bool SdlSound::open_for(int rate, SDL_AudioFormat format, int channels) {
    if (device_ && have_.freq == rate && have_.format == format && have_.channels == channels) return true;
    if (failed_) return false;
    close();
    closed();  // SDL's audio is brought up again only once it has gone
    QuietStderr quiet;
    if (!sdl_audio() || sdl_audio()->init_subsystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;  // no audio: sounds fail quietly from now on
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = format;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    want.callback = &SdlSound::feed;
    want.userdata = this;
    device_ = sdl_audio()->open_device(nullptr, 0, &want, &have_, 0);
    if (!device_) {
        // Nothing to play on: SDL's audio (and the threads it keeps to watch
        // for devices) goes now, and is not asked again.
        failed_ = true;
        sdl_audio()->quit_subsystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void SDLCALL SdlSound::feed(void* self, Uint8* out, int len) {
    auto* s = static_cast<SdlSound*>(self);
    std::size_t want = static_cast<std::size_t>(len);
    std::size_t left = s->samples_.size() - s->position_;
    std::size_t n = std::min(want, left);
    if (n) std::memcpy(out, s->samples_.data() + s->position_, n);
    std::memset(out + n, s->have_.silence, want - n);
    s->position_ += n;
    // The device has taken the last samples once it asks for a second
    // buffer of silence: the sound has played out.
    if (n < want && ++s->silent_buffers_ >= 2) s->played_out_ = true;
}

}  // namespace platform::audio
