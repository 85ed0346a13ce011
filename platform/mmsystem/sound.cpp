// sndPlaySound: a WAVE image from memory, played by the backend.
#include "mmsystem/wave.h"
#include "session.h"
#include "trace/trace.h"

#include <mmsystem.h>

BOOL WINAPI sndPlaySound(LPCSTR lpszSound, UINT fuSound) {
    auto& backend = platform::session().backend();
    BOOL ok = FALSE;
    if (!lpszSound) {
        backend.stop_sound();
        ok = TRUE;
    } else if (fuSound & SND_MEMORY) {
        // Sounds named in the profile are not supported; only images.
        std::span<const BYTE> image = platform::mmsystem::riff_image(lpszSound);
        if (platform::mmsystem::parse_wave(image)) ok = backend.play_sound(image) ? TRUE : FALSE;
    }
    platform::trace::Call call("sndPlaySound");
    if (!lpszSound) call.num(0);
    else call.text((fuSound & SND_MEMORY) ? "<memory>" : lpszSound);
    call.num(fuSound).returns(ok);
    return ok;
}
