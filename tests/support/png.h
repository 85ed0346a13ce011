// Reads a PNG file (a snapshot) as 0x00RRGGBB pixels, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// An empty image when the file is no PNG.
Image read_png(const std::string& path);

}  // namespace testsupport
