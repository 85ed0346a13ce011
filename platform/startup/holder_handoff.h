// A password-protected saver on an X display runs as the holder of its lock
// (platform/holder), which this program becomes, and the program itself,
// forked, to draw (and, to fork the drawings after, its zygote).  Here: which runs are held so, the
// handing over, and how the drawing process leaves its end to the holder.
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

// This process becomes the holder (exec), and processes forked of it go on
// as its drawings: the first at once, each after from the zygote
// (startup/zygote.h), forked of it too.  In a drawing it returns "", its
// settings' holder_socket set (and the guesses so far, for one started
// again) and `told` (ZEMBRAST_DETACH's) left to the holder.  `profile`
// (control.ini as this run read it) is the holder's, sealed; every drawing
// has it as this process read it.  Returns in this process only where it
// cannot, with the reason.  `wayland`: the lock is the Wayland
// compositor's, not X11's.
std::string hand_to_holder(Fd& told, Settings& settings, const std::string& profile, bool wayland);

// The drawing's end is its holder's word: the signals that would end it
// are the holder's, and are ignored here.
void leave_ending_to_holder();

}  // namespace platform::startup
