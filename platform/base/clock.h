// The platform's clock: milliseconds since the run started.  Wide enough
// never to wrap; what the module sees of it (GetTickCount, a message's
// time) is its low 32 bits, wrapping after 49.7 days as the platform's does.
#pragma once

#include <cstdint>

namespace platform {

typedef std::uint64_t Millis;

}  // namespace platform
