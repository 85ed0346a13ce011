// Writes the screen as a PNG file (8-bit RGB).
#pragma once

#include "gdi/surface.h"

#include <string>

namespace platform::headless {

bool write_png(const Surface& screen, const std::string& path, std::string& error);

}  // namespace platform::headless
