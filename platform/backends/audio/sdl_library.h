// SDL's audio, loaded the first time a sound is to play: a run that plays
// none (the settings, a silent saver) never loads SDL, nor the dozens of
// libraries Debian's SDL brings with it.  Only the calls the sound output
// makes; SDL's own signal handlers are kept off, the backends have theirs.
#pragma once

#include <SDL.h>

namespace platform::audio {

struct SdlAudio {
    decltype(&SDL_InitSubSystem) init_subsystem;
    decltype(&SDL_QuitSubSystem) quit_subsystem;
    decltype(&SDL_OpenAudioDevice) open_device;
    decltype(&SDL_CloseAudioDevice) close_device;
    decltype(&SDL_PauseAudioDevice) pause_device;
    decltype(&SDL_LockAudioDevice) lock_device;
    decltype(&SDL_UnlockAudioDevice) unlock_device;
};

// Null when SDL cannot be loaded: then no sound plays.
const SdlAudio* sdl_audio();

}  // namespace platform::audio
