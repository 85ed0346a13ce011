// Sound through a PulseAudio server (or PipeWire's pulse server): the WAVE
// image is uploaded once into the server's cache of samples and each play
// asks the server to play it.  The server plays it out by itself, so no
// thread of ours feeds it and none exists: the connection's main loop is
// run here, on the caller's thread, only while a reply is awaited.  At rest
// nothing wakes and no stream is open.
#pragma once

#include "mmsystem/wave.h"

#include <cstdint>
#include <string>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_operation;

namespace platform::audio {

class PulseSound {
public:
    PulseSound() = default;
    ~PulseSound();
    PulseSound(const PulseSound&) = delete;
    PulseSound& operator=(const PulseSound&) = delete;

    // Starts the sound, cutting off the one this started before; false when
    // there is no server to play it (or it refuses the sound).
    bool play(const mmsystem::Wave& wave);
    // Cuts off the sound that plays.
    void stop();
    // Reads the server's replies while some are awaited, without waiting:
    // nothing at all once every reply has come.
    // Whether it rests: no reply is awaited.
    bool rest_when_done();
    // False once no server answered: it is not asked again.
    bool available() const { return !unavailable_; }

private:
    bool connected();
    void disconnect();
    bool upload(const mmsystem::Wave& wave, const std::string& name);
    // Runs the main loop until done() or the time (ms) is up.
    template <typename Done>
    bool run_until(Done done, int ms);
    void flush();
    void settle();  // the replies that have come read, the finished let go
    static void started(pa_context* context, std::uint32_t index, void* self);

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool unavailable_ = false;
    std::string uploaded_;  // the name of the sample in the server's cache
    pa_operation* starting_ = nullptr;  // the play, until the server says its index
    std::uint32_t playing_ = UINT32_MAX;  // the server's stream of the sound (none)
    std::vector<pa_operation*> awaited_;
};

}  // namespace platform::audio
