// control.ini as a protected saver read it at its start, handed to the
// lock's holder and on to every drawing it starts: a sealed file in memory,
// so that a drawing started again is the same run (the same flag, the same
// stored password), whatever another program has put in control.ini since.
#pragma once

#include "base/fd.h"

#include <optional>
#include <string>

namespace platform::holder {

// The environment variable that names a drawing's descriptor of it.
inline constexpr const char* kProfileVariable = "ZEMBRAST_HOLDER_PROFILE";

// The text in a sealed memory file, open (not closed on exec); an invalid
// Fd, with the reason, where none can be made.
Fd seal_profile(const std::string& text, std::string& error);

// The whole text of one, read from its start; none where it cannot be read
// or is not sealed (then it is no copy of ours).
std::optional<std::string> read_profile(int fd);

}  // namespace platform::holder
