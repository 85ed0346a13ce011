// The names of the platform's styles and ids that a resource script may
// use without defining them, as the platform's own resource compiler
// knows them from windows.h.
#pragma once

#include <cstdint>

#include <optional>
#include <string>

namespace zrc {

std::optional<std::int64_t> platform_name(const std::string& name);

}  // namespace zrc
