// The platform's clock: milliseconds since the run started.  Wide enough
// never to wrap; what the module sees of it (GetTickCount, a message's
// time) is its low 32 bits, wrapping after 49.7 days as the platform's does.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace platform {

typedef std::uint64_t Millis;

// The system's monotonic clock, in milliseconds: what the display backends
// count the run's time from.
inline Millis monotonic_ms() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<Millis>(t.tv_sec) * 1000 + static_cast<Millis>(t.tv_nsec / 1000000);
}

// The earlier of two times, either of which may be none.
inline std::optional<Millis> earliest(std::optional<Millis> a, std::optional<Millis> b) {
    if (!a || !b) return a ? a : b;
    return std::min(*a, *b);
}

}  // namespace platform
