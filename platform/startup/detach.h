// ZEMBRAST_DETACH: a saver run goes on in a process of its own, and the one
// that was started ends -- with 0 once the saver's screen is up (locked, for
// a protected saver), else with the run's own status -- so that a program
// that waits for its locker to return (swayidle's before-sleep) goes on
// with the lock held.
#pragma once

#include "base/fd.h"

#include <string>

namespace platform::startup {

// Returns, in the process that runs on, the end to tell through (tell_shown);
// an invalid one, with a reason, where no process can be made.  The process
// that was started never returns from it.
Fd detach(std::string& error);

// The screen is up: the process that was started may end.
void tell_shown(Fd& told);

}  // namespace platform::startup
