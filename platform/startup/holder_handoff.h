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
// X display or on a Wayland compositor whose lock goes with its client (the
// input inhibitor), that is not the holder's drawing already.
bool held_by_holder(const Settings& settings, const RunKind& kind);

// This process becomes the holder (exec), and a process forked of it goes
// on as its first drawing: there it returns "", its settings' holder_socket
// set and `told` (ZEMBRAST_DETACH's) left to the holder.  `profile`
// (control.ini as this run read it) is the holder's and every drawing's.
// The holder starts the program again with `argv` for each drawing after;
// `wayland`: the lock is the Wayland compositor's, not X11's.
// Returns in this process only where it cannot, with the reason.
std::string hand_to_holder(char** argv, Fd& told, Settings& settings, const std::string& profile, bool wayland);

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
