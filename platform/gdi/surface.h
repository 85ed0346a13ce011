// The screen: 32-bit pixels (0x00RRGGBB) that GDI draws into, and the
// region that changed since the backend last presented it.
#pragma once

#include "base/geometry.h"

#include <cstdint>
#include <vector>

namespace platform {

typedef std::uint32_t Pixel;

inline constexpr Pixel rgb(int r, int g, int b) {
    return (static_cast<Pixel>(r & 0xFF) << 16) | (static_cast<Pixel>(g & 0xFF) << 8) | static_cast<Pixel>(b & 0xFF);
}

class Surface {
public:
    Surface(int width, int height, Pixel fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    const Pixel* row(int y) const { return &pixels_[static_cast<std::size_t>(y) * width_]; }
    Pixel* row(int y) { return &pixels_[static_cast<std::size_t>(y) * width_]; }
    Pixel at(int x, int y) const { return row(y)[x]; }

    // Every write goes through these, clipped to the screen, so that the
    // dirty region is always exact.
    void fill(const Rect& r, Pixel colour);
    void mark_dirty(const Rect& r);

    const Region& dirty() const { return dirty_; }
    void clear_dirty() { dirty_.clear(); }

private:
    int width_;
    int height_;
    std::vector<Pixel> pixels_;
    Region dirty_;
};

}  // namespace platform
