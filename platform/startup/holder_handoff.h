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

#include <optional>
#include <string>

namespace platform::startup {

// Whether the run's lock is a holder's: a saver that must lock, shown on an
// X display, that is not the holder's drawing already.
bool held_by_holder(const Settings& settings, const RunKind& kind);

// This process becomes the holder (exec), which starts the program with
// `argv` to draw; `told` (ZEMBRAST_DETACH's) is the holder's to tell, and
// `profile` (control.ini as this run read it) the holder's and every
// drawing's.  Returns only where it cannot, with the reason.
std::string hand_to_holder(char** argv, Fd& told, const std::string& profile);

// Whether the descriptor the settings name is a holder's socket; false
// with the reason where it is not.
bool check_holder_socket(int socket, std::string& error);

// control.ini as the drawing process's holder keeps it, from the descriptor
// the settings name; false with the reason where that is no copy of the
// holder's.
bool read_holder_profile(int fd, std::string& text, std::string& error);

// The drawing's end is its holder's word: the signals that would end it
// are the holder's, and are ignored here.
void leave_ending_to_holder();

}  // namespace platform::startup
