#include "backends/audio/pulse_library.h"

#include "backends/audio/bind.h"

#include <dlfcn.h>

namespace platform::audio {

namespace {

const PulseLibrary* load() {
    void* library = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static PulseLibrary pa;
    bool ok = bind(library, "pa_mainloop_new", pa.mainloop_new) &&
              bind(library, "pa_mainloop_free", pa.mainloop_free) &&
              bind(library, "pa_mainloop_get_api", pa.mainloop_get_api) &&
              bind(library, "pa_mainloop_prepare", pa.mainloop_prepare) &&
              bind(library, "pa_mainloop_poll", pa.mainloop_poll) &&
              bind(library, "pa_mainloop_dispatch", pa.mainloop_dispatch) &&
              bind(library, "pa_mainloop_iterate", pa.mainloop_iterate) &&
              bind(library, "pa_context_new_with_proplist", pa.context_new_with_proplist) &&
              bind(library, "pa_context_connect", pa.context_connect) &&
              bind(library, "pa_context_disconnect", pa.context_disconnect) &&
              bind(library, "pa_context_unref", pa.context_unref) &&
              bind(library, "pa_context_get_state", pa.context_get_state) &&
              bind(library, "pa_context_play_sample_with_proplist", pa.play_sample) &&
              bind(library, "pa_context_kill_sink_input", pa.kill_sink_input) &&
              bind(library, "pa_stream_new", pa.stream_new) &&
              bind(library, "pa_stream_connect_upload", pa.stream_connect_upload) &&
              bind(library, "pa_stream_finish_upload", pa.stream_finish_upload) &&
              bind(library, "pa_stream_get_state", pa.stream_get_state) &&
              bind(library, "pa_stream_write", pa.stream_write) && bind(library, "pa_stream_unref", pa.stream_unref) &&
              bind(library, "pa_operation_get_state", pa.operation_get_state) &&
              bind(library, "pa_operation_unref", pa.operation_unref) &&
              bind(library, "pa_proplist_new", pa.proplist_new) && bind(library, "pa_proplist_sets", pa.proplist_sets) &&
              bind(library, "pa_proplist_free", pa.proplist_free);
    // Stays loaded to the end of the process, as SDL does.
    return ok ? &pa : nullptr;
}

}  // namespace

const PulseLibrary* pulse_library() {
    static const PulseLibrary* pa = load();
    return pa;
}

}  // namespace platform::audio
