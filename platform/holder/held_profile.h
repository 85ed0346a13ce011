// control.ini as a protected saver read it at its start, handed to the
// lock's holder: a sealed file in memory, so that the holder's own prompt
// compares with the stored password the run began with, whatever another
// program has put in control.ini since (every drawing, forked of that run,
// has its text as it read it).
#pragma once

#include "base/fd.h"

#include <optional>
#include <string>

namespace platform::holder {

// The text in a sealed memory file, open (not closed on exec); an invalid
// Fd, with the reason, where none can be made.
Fd seal_profile(const std::string& text, std::string& error);

// The whole text of one, read from its start; none where it cannot be read
// or is not sealed (then it is no copy of ours).
std::optional<std::string> read_profile(int fd);

}  // namespace platform::holder
