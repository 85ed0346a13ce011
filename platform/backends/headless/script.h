// The input script of a headless run: one event a line, at a time in
// milliseconds from the start that never goes back.  A line that begins
// with '#' is a comment, and so is the rest of a line after " #", except
// on a "type" line, which types everything after the verb.
//
//   at 1000 move 100 100        the pointer to (100, 100)
//   at 1200 click 10 10 left    a button pressed and released there
//   at 1250 drag 10 10 10 90    the left button down at one place, up at another
//   at 1260 wheel down 3        the wheel turned, notches toward the user (or up)
//   at 1300 key Alt+F4          a key pressed and released, with modifiers
//   at 1400 type Secret 42      the rest of the line, typed
//   at 2000 snapshot out.png    the screen written as PNG
//   at 2100 close               the host asks to close the screen (its window)
//   at 2200 terminate           the process is told to stop (SIGTERM)
//   at 0 busy 7                 from then on the clock moves 7 ms each time the
//                               platform looks for input, as if its work took time
#pragma once

#include "backends/backend.h"
#include "base/geometry.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace platform::headless {

struct ScriptEvent {
    DWORD time = 0;
    int line = 0;
    bool snapshot = false;
    std::string path;           // snapshot
    std::vector<InputEvent> input;  // what the line does, in order
    std::optional<Millis> busy;     // from now on, the time each look for input takes
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses a whole script; lines are refused with their number.  Positions
// must lie on the screen.
bool parse_script(const std::string& text, Size screen, std::deque<ScriptEvent>& out, ScriptError& error);

}  // namespace platform::headless
