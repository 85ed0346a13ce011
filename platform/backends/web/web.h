// The web backend: the platform's screen on a page's <canvas>, input from
// the page's DOM events, sound through Web Audio, and the Windows directory
// kept in the browser's IndexedDB.  The page's part is page.js (the calls
// below it, and the page's files); the module's blocking loops give the
// browser its turn in `wait`, which Asyncify unwinds to the browser's
// event loop and back.
//
// Implements: screen_size (the windowed desktop's, or the canvas the page
// shows full screen), now (the page's monotonic clock), poll and wait (the
// page's events), present (the changed rectangles put on the canvas),
// show_cursor (the canvas's CSS cursor), show_keyboard (the page's typing
// element focused while a field has the focus, the canvas otherwise),
// warp_cursor (nothing: a page moves no pointer), play_sound and stop_sound
// (Web Audio, once the page has had a click), end_run (nothing: a page locks
// nothing).
#pragma once

#include "backends/core/options.h"

#include <memory>
#include <string>

namespace platform::web {

// None, with a one-line reason, where there is no page to show on (a run
// under node, say).
std::unique_ptr<Backend> make_backend(const DisplayOptions& options, std::string& error);

}  // namespace platform::web
