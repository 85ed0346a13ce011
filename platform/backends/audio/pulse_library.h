// PulseAudio's client library (PipeWire's pulse server speaks it too),
// loaded the first time a sound is to play, as SDL is.  Only the calls the
// sound output makes: a main loop of its own it runs itself, a context, the
// upload of a sample into the server's cache, and the cached sample played
// and cut off.
#pragma once

#include <pulse/pulseaudio.h>

namespace platform::audio {

struct PulseLibrary {
    decltype(&pa_mainloop_new) mainloop_new;
    decltype(&pa_mainloop_free) mainloop_free;
    decltype(&pa_mainloop_get_api) mainloop_get_api;
    decltype(&pa_mainloop_prepare) mainloop_prepare;
    decltype(&pa_mainloop_poll) mainloop_poll;
    decltype(&pa_mainloop_dispatch) mainloop_dispatch;
    decltype(&pa_mainloop_iterate) mainloop_iterate;
    decltype(&pa_context_new_with_proplist) context_new_with_proplist;
    decltype(&pa_context_connect) context_connect;
    decltype(&pa_context_disconnect) context_disconnect;
    decltype(&pa_context_unref) context_unref;
    decltype(&pa_context_get_state) context_get_state;
    decltype(&pa_context_play_sample_with_proplist) play_sample;
    decltype(&pa_context_kill_sink_input) kill_sink_input;
    decltype(&pa_stream_new) stream_new;
    decltype(&pa_stream_connect_upload) stream_connect_upload;
    decltype(&pa_stream_finish_upload) stream_finish_upload;
    decltype(&pa_stream_get_state) stream_get_state;
    decltype(&pa_stream_write) stream_write;
    decltype(&pa_stream_unref) stream_unref;
    decltype(&pa_operation_get_state) operation_get_state;
    decltype(&pa_operation_unref) operation_unref;
    decltype(&pa_proplist_new) proplist_new;
    decltype(&pa_proplist_sets) proplist_sets;
    decltype(&pa_proplist_free) proplist_free;
};

// Null when the library cannot be loaded: then the sound is SDL's.
const PulseLibrary* pulse_library();

}  // namespace platform::audio
