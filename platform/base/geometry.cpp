/*
 * Keeps a region as disjoint rectangles: add() cuts away what is already held, using subtract() on
 * a region of its own, and subtract() splits each rectangle that the cut meets.
 */
#include "base/geometry.h"

#include <algorithm>

namespace platform {

RECT Rect::to_win16() const {
    return RECT{static_cast<INT>(left), static_cast<INT>(top), static_cast<INT>(right), static_cast<INT>(bottom)};
}

void RectList::push_back_more(const Rect& r) {
    // The fifth rectangle moves the first four to the vector, since begin() reads from there once
    // size_ is past kFew.
    if (size_ == kFew) more_.assign(few_, few_ + kFew);
    more_.push_back(r);
    ++size_;
}

Rect Region::bounds() const {
    Rect b;
    for (const Rect& r : rects_) b = b.unite(r);
    return b;
}

void Region::add(const Rect& r) {
    if (r.empty()) return;
    // Keep the pieces disjoint: add only what the region does not hold yet.
    // Most often it holds all of it, or none.
    bool meets = false;
    for (const Rect& have : rects_) {
        if (have.covers(r)) return;
        meets = meets || have.overlaps(r);
    }
    if (!meets) {
        rects_.push_back(r);
        return;
    }
    // With {0,0,10,10} held, adding {5,0,15,10} leaves only {10,0,15,10} to append.
    Region fresh(r);
    for (const Rect& have : rects_) fresh.subtract(have);
    for (const Rect& piece : fresh.rects_) rects_.push_back(piece);
}

void Region::subtract(const Rect& cut) {
    if (cut.empty()) return;
    if (std::none_of(rects_.begin(), rects_.end(), [&](const Rect& r) { return r.overlaps(cut); })) return;
    RectList out;
    for (const Rect& r : rects_) {
        // Cutting {2,3,6,7} out of {0,0,10,10} leaves {0,0,10,3} above, {0,7,10,10} below,
        // {0,3,2,7} left and {6,3,10,7} right. The side pieces keep to the cut's height, so none
        // overlap.
        Rect i = r.intersect(cut);
        if (i.empty()) {
            out.push_back(r);
            continue;
        }
        // Up to four pieces of r around the cut: above, below, left, right.
        if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    rects_ = std::move(out);
}

void Region::intersect(const Rect& clip) {
    RectList out;
    for (const Rect& r : rects_) {
        Rect i = r.intersect(clip);
        if (!i.empty()) out.push_back(i);
    }
    rects_ = std::move(out);
}

void Region::offset(int dx, int dy) {
    for (Rect& r : rects_) r = r.offset(dx, dy);
}

}  // namespace platform
