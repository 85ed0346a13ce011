/*
 * Checks that a Region built from additions and subtractions covers the right pixels with
 * rectangles that do not overlap, and that an inverted Rect counts as empty.
 */
#include "base/geometry.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::Region;

namespace {

// An overlap would be counted twice here, so the sum is the covered area only where disjoint()
// holds too.
long area(const Region& r) {
    long a = 0;
    for (const Rect& x : r.rects()) a += static_cast<long>(x.width()) * x.height();
    return a;
}

bool disjoint(const Region& r) {
    for (std::size_t i = 0; i < r.rects().size(); ++i)
        for (std::size_t j = i + 1; j < r.rects().size(); ++j)
            if (!r.rects()[i].intersect(r.rects()[j]).empty()) return false;
    return true;
}

TEST(Region, SubtractingAHoleLeavesTheFrameAroundIt) {
    Region r(Rect{0, 0, 100, 100});
    r.subtract({40, 40, 60, 60});
    EXPECT_EQ(area(r), 100 * 100 - 20 * 20);
    EXPECT_TRUE(disjoint(r));
    for (const Rect& x : r.rects()) EXPECT_TRUE(x.intersect({40, 40, 60, 60}).empty());
}

TEST(Region, AddingOverlapsCountsEveryPixelOnce) {
    Region r;
    r.add({0, 0, 10, 10});
    r.add({5, 5, 15, 15});
    r.add({0, 0, 10, 10});
    // The squares share 5 x 5 pixels, and the third add repeats the first: 175 in all.
    EXPECT_EQ(area(r), 100 + 100 - 25);
    EXPECT_TRUE(disjoint(r));
    EXPECT_EQ(r.bounds(), (Rect{0, 0, 15, 15}));
}

TEST(Rect, AnInvertedRectangleIsEmptyAndIntersectsNothing) {
    Rect inverted{10, 0, 5, 20};
    EXPECT_TRUE(inverted.empty());
    EXPECT_TRUE(inverted.intersect({0, 0, 100, 100}).empty());
}

}  // namespace
