// What the signals do to a run.  SIGTERM, SIGINT and SIGQUIT (and SIGHUP,
// but for a lock) end it cleanly, through the backend (base/ending_signals.h).
// A lock is ended by no other signal another program of the user's sends:
// those whose default action would end a process are ignored.
#pragma once

namespace platform::startup {

// From the start of every run: the ending signals held back until the
// backend listens for them; SIGPIPE and SIGXFSZ made errors of the calls
// that meet them (a closed pipe, a file past the size limit), not ends.
void hold_ending_signals();

// For a lock: the signals that would end it by default ignored.  A fault
// of the process's own (a bad address, an abort of its own) still does
// what it did before (the default, or a sanitizer's report); the same
// signal sent by another program does nothing.
void ignore_stray_signals();

}  // namespace platform::startup
