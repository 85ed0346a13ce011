#include "gdi/surface.h"

#include <algorithm>

namespace platform {

Surface::Surface(int width, int height, Pixel fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {
    mark_dirty(bounds());
}

void Surface::fill(const Rect& r, Pixel colour) {
    Rect c = r.intersect(bounds());
    if (c.empty()) return;
    for (int y = c.top; y < c.bottom; ++y) std::fill(row(y) + c.left, row(y) + c.right, colour);
    mark_dirty(c);
}

void Surface::mark_dirty(const Rect& r) {
    Rect c = r.intersect(bounds());
    if (c.empty()) return;
    // Many small updates of one area (the picture moving) would make the
    // list long; past a few pieces one bounding box is cheaper to present.
    dirty_.add(c);
    if (dirty_.rects().size() > 32) {
        Rect b = dirty_.bounds();
        dirty_.clear();
        dirty_.add(b);
    }
}

}  // namespace platform
