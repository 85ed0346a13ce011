#include "backends/audio/pulse_sound.h"

#include "backends/audio/pulse_library.h"
#include "backends/audio/pulse_wire_sound.h"

#include <time.h>

#include <cstdio>

namespace platform::audio {

namespace {

// How long a reply of a local server may take before it is taken to have
// none: bounds the platform's thread's wait on a server that hangs.
constexpr int kReplyMs = 1000;

long long monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

PulseSound::~PulseSound() { disconnect(); }

template <typename Done>
bool PulseSound::run_until(Done done, int ms) {
    const PulseLibrary* pa = pulse_library();
    long long end = monotonic_ms() + ms;
    while (!done()) {
        long long left = end - monotonic_ms();
        if (left <= 0) return false;
        if (pa->mainloop_prepare(loop_, static_cast<int>(left * 1000)) < 0 || pa->mainloop_poll(loop_) < 0 ||
            pa->mainloop_dispatch(loop_) < 0)
            return false;
    }
    return true;
}

bool PulseSound::connected() {
    const PulseLibrary* pa = pulse_library();
    if (context_) {
        flush();  // a server gone is seen here, once a bounce
        settle();
        if (pa->context_get_state(context_) == PA_CONTEXT_READY) return true;
        disconnect();  // gone: connect again, once
    }
    if (unavailable_ || !pa) return false;
    loop_ = pa->mainloop_new();
    pa_proplist* props = pa->proplist_new();
    pa->proplist_sets(props, PA_PROP_APPLICATION_NAME, "Zembrast");
    pa->proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    context_ = loop_ ? pa->context_new_with_proplist(pa->mainloop_get_api(loop_), "Zembrast", props) : nullptr;
    pa->proplist_free(props);
    // A saver never starts a sound server of its own.
    bool ok = context_ && pa->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
              run_until(
                  [&] {
                      pa_context_state_t s = pa->context_get_state(context_);
                      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
                  },
                  kReplyMs) &&
              pa->context_get_state(context_) == PA_CONTEXT_READY;
    if (!ok) {
        unavailable_ = true;
        disconnect();
    }
    return ok;
}

void PulseSound::disconnect() {
    // Never connected: the library is not loaded for nothing (at the end
    // of a run whose sounds went another way).
    if (!loop_ && !context_) return;
    const PulseLibrary* pa = pulse_library();
    if (!pa) return;
    if (starting_) pa->operation_unref(starting_);
    starting_ = nullptr;
    for (pa_operation* op : awaited_) pa->operation_unref(op);
    awaited_.clear();
    playing_ = PA_INVALID_INDEX;
    uploaded_.clear();
    if (context_) {
        pa->context_disconnect(context_);
        pa->context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) pa->mainloop_free(loop_);
    loop_ = nullptr;
}

bool PulseSound::upload(const mmsystem::Wave& wave, const std::string& name) {
    const PulseLibrary* pa = pulse_library();
    pa_sample_spec layout{};  // the samples' format, rate and channels
    layout.format = wave.bits_per_sample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    layout.rate = wave.samples_per_second;
    layout.channels = static_cast<std::uint8_t>(wave.channels);
    std::size_t frame = static_cast<std::size_t>(wave.channels) * wave.bits_per_sample / 8;
    std::size_t bytes = wave.samples.size() / frame * frame;
    if (bytes == 0) return false;
    pa_stream* stream = pa->stream_new(context_, name.c_str(), &layout, nullptr);
    if (!stream) return false;
    auto state_is = [&](pa_stream_state_t want) {
        return [&, want] {
            pa_stream_state_t s = pa->stream_get_state(stream);
            return s == want || !PA_STREAM_IS_GOOD(s);
        };
    };
    // The server takes the samples whole (written out of the caller's
    // memory here, copied by the library): after it nothing reads them.
    bool ok = pa->stream_connect_upload(stream, bytes) >= 0 && run_until(state_is(PA_STREAM_READY), kReplyMs) &&
              pa->stream_get_state(stream) == PA_STREAM_READY &&
              pa->stream_write(stream, wave.samples.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) >= 0 &&
              pa->stream_finish_upload(stream) >= 0 && run_until(state_is(PA_STREAM_TERMINATED), kReplyMs) &&
              pa->stream_get_state(stream) == PA_STREAM_TERMINATED;
    pa->stream_unref(stream);
    return ok;
}

bool PulseSound::play(const mmsystem::Wave& wave) {
    if (!connected()) return false;
    const PulseLibrary* pa = pulse_library();
    std::string name = sample_name(wave);
    if (uploaded_ != name) {
        if (!upload(wave, name)) {
            disconnect();
            return false;
        }
        uploaded_ = name;
    }
    stop();
    pa_proplist* props = pa->proplist_new();
    pa->proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    starting_ = pa->play_sample(context_, name.c_str(), nullptr, PA_VOLUME_INVALID, props, &PulseSound::started, this);
    pa->proplist_free(props);
    if (!starting_) return false;
    flush();  // the request goes now, not at the next look at the replies
    return pa->context_get_state(context_) == PA_CONTEXT_READY;
}

void PulseSound::started(pa_context*, std::uint32_t index, void* self) {
    static_cast<PulseSound*>(self)->playing_ = index;
}

void PulseSound::stop() {
    if (!context_) return;
    const PulseLibrary* pa = pulse_library();
    // The sound is cut off by its index, which the server's reply to the
    // play brings.
    if (starting_) {
        run_until([&] { return pa->operation_get_state(starting_) != PA_OPERATION_RUNNING; }, kReplyMs);
        pa->operation_unref(starting_);
        starting_ = nullptr;
    }
    if (playing_ == PA_INVALID_INDEX) return;
    // A sound played out already is no error worth a word: the reply is
    // read only to be let go.
    if (pa_operation* op = pa->kill_sink_input(context_, playing_, nullptr, nullptr)) awaited_.push_back(op);
    playing_ = PA_INVALID_INDEX;
    flush();
}

void PulseSound::flush() {
    const PulseLibrary* pa = pulse_library();
    for (int i = 0; i < 4 && pa->mainloop_iterate(loop_, 0, nullptr) > 0; ++i) {
    }
}

void PulseSound::settle() {
    const PulseLibrary* pa = pulse_library();
    if (!starting_ && awaited_.empty()) return;
    flush();
    if (starting_ && pa->operation_get_state(starting_) != PA_OPERATION_RUNNING) {
        pa->operation_unref(starting_);
        starting_ = nullptr;
    }
    std::erase_if(awaited_, [&](pa_operation* op) {
        if (pa->operation_get_state(op) == PA_OPERATION_RUNNING) return false;
        pa->operation_unref(op);
        return true;
    });
}

bool PulseSound::rest_when_done() {
    if (context_) settle();
    return !starting_ && awaited_.empty();
}

}  // namespace platform::audio
