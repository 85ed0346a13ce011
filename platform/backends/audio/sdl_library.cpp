#include "backends/audio/sdl_library.h"

#include "backends/audio/bind.h"

#include <dlfcn.h>

namespace platform::audio {

namespace {

const SdlAudio* load() {
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static SdlAudio sdl;
    decltype(&SDL_SetHint) set_hint = nullptr;
    // One missing name gives null, so callers never see a half-filled table.
    if (!bind(library, "SDL_SetHint", set_hint) || !bind(library, "SDL_InitSubSystem", sdl.init_subsystem) ||
        !bind(library, "SDL_QuitSubSystem", sdl.quit_subsystem) ||
        !bind(library, "SDL_OpenAudioDevice", sdl.open_device) ||
        !bind(library, "SDL_CloseAudioDevice", sdl.close_device) ||
        !bind(library, "SDL_PauseAudioDevice", sdl.pause_device) ||
        !bind(library, "SDL_LockAudioDevice", sdl.lock_device) ||
        !bind(library, "SDL_UnlockAudioDevice", sdl.unlock_device))
        return nullptr;
    // Must come before any init_subsystem call, since SDL reads the hint while initialising.
    set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Stays loaded to the end of the process: SDL's threads may outlive a
    // sound output.
    return &sdl;
}

}  // namespace

const SdlAudio* sdl_audio() {
    static const SdlAudio* sdl = load();
    return sdl;
}

}  // namespace platform::audio
