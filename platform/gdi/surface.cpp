#include "gdi/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

void Surface::Free::operator()(Pixel* p) const { std::free(p); }

Surface::Surface(int width, int height, Pixel fill)
    : width_(width), height_(height), stride_(width),
      own_(static_cast<Pixel*>(std::calloc(static_cast<std::size_t>(width) * height, sizeof(Pixel)))),
      all_black_(true), pixels_(own_.get()) {
    if (!pixels_) throw std::bad_alloc();
    if (fill != 0) this->fill(bounds(), fill);
    mark_dirty(bounds());
}

Surface::Surface(int width, int height, Pixel* memory, int stride, bool black)
    : width_(width), height_(height), stride_(stride), all_black_(black), pixels_(memory) {
    mark_dirty(bounds());
}

void Surface::fill(const Rect& r, Pixel colour) {
    Rect c = r.intersect(bounds());
    if (c.empty()) return;
    mark_dirty(c);
    if (colour == 0 && all_black_) return;
    std::size_t n = static_cast<std::size_t>(c.width());
    // A narrow strip (the picture's, at every step) row by row in place;
    // a wide one filled once and copied with memcpy, which moves whole
    // words at a time, not a pixel a step.
    if (n < 32) {
        for (int y = c.top; y < c.bottom; ++y) std::fill_n(row(y) + c.left, n, colour);
        return;
    }
    Pixel* first = row(c.top) + c.left;
    if (colour == 0) std::memset(first, 0, n * sizeof(Pixel));
    else std::fill_n(first, n, colour);
    for (int y = c.top + 1; y < c.bottom; ++y) std::memcpy(row(y) + c.left, first, n * sizeof(Pixel));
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
