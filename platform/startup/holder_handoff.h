// A password-protected saver on an X display runs as two processes: the
// holder of its lock (platform/holder), which this program becomes, and the
// program itself again, started by the holder to draw.  Here: which runs
// are held so, the handing over, and what the drawing process is told by
// its holder at its start.
#pragma once

#include "base/clock.h"
#include "base/fd.h"
#include "startup/run_kind.h"
#include "startup/settings.h"

#include <string>

namespace platform::startup {

// Whether the run's lock is a holder's: a saver that must lock, shown on an
// X display, that is not the holder's drawing already.
bool held_by_holder(const Settings& settings, const RunKind& kind);

// This process becomes the holder (exec), which starts the program with
// `argv` to draw; `told` (ZEMBRAST_DETACH's) is the holder's to tell.
// Returns only where it cannot, with the reason.
std::string hand_to_holder(char** argv, Fd& told);

// The drawing process's end of its holder's socket, from the environment
// (-1 for a run that is none); false with the reason for a setting that
// names no socket.
bool holder_socket(int& socket, std::string& error);

// The guesses made before this drawing process started, and the wait
// still to come, as its holder tells them.
struct GuessesSoFar {
    int guesses = 0;
    Millis wait_left = 0;
};
GuessesSoFar guesses_so_far();

// The drawing's end is its holder's word: the signals that would end it
// are the holder's, and are ignored here.
void leave_ending_to_holder();

}  // namespace platform::startup
