// The screen: 32-bit pixels (0x00RRGGBB) that GDI draws into, and the
// region that changed since the backend last presented it.  Its memory is
// its own, or lent by the backend (the host's window surface, so that what
// GDI draws needs no copy to be shown).
#pragma once

#include "base/geometry.h"

#include <cstdint>
#include <memory>

namespace platform {

typedef std::uint32_t Pixel;

inline constexpr Pixel rgb(int r, int g, int b) {
    return (static_cast<Pixel>(r & 0xFF) << 16) | (static_cast<Pixel>(g & 0xFF) << 8) | static_cast<Pixel>(b & 0xFF);
}

class Surface {
public:
    // Memory of its own, filled with the colour.
    Surface(int width, int height, Pixel fill = 0);
    // Memory lent, rows `stride` pixels apart; it must outlive the surface.
    // `black`: the memory is known to be all black (nothing drawn in it yet).
    Surface(int width, int height, Pixel* memory, int stride, bool black = false);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }  // pixels from one row to the next
    Rect bounds() const { return {0, 0, width_, height_}; }
    const Pixel* row(int y) const { return pixels_ + static_cast<std::size_t>(y) * stride_; }
    Pixel* row(int y) {
        all_black_ = false;
        return pixels_ + static_cast<std::size_t>(y) * stride_;
    }
    Pixel at(int x, int y) const { return row(y)[x]; }
    // Nothing but black drawn yet.
    bool all_black() const { return all_black_; }

    // Every write goes through these, clipped to the screen, so that the
    // dirty region is always exact.
    void fill(const Rect& r, Pixel colour);
    void mark_dirty(const Rect& r);

    const Region& dirty() const { return dirty_; }
    void clear_dirty() { dirty_.clear(); }

private:
    struct Free {
        void operator()(Pixel* p) const;
    };
    int width_;
    int height_;
    int stride_;
    // Memory of its own comes from the system zeroed: while nothing but black
    // has been drawn, black is not written again, and the pages no one wrote
    // to cost nothing (a screen soon drawn into the host's memory instead).
    std::unique_ptr<Pixel, Free> own_;
    bool all_black_ = false;
    Pixel* pixels_;
    Region dirty_;
};

}  // namespace platform
