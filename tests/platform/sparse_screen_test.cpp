// The screen a saver's run keeps on Wayland, as the pieces of it that are
// not black: what it gives back, and what it puts in a buffer at any place
// and scale, is what the same fills and copies drawn in the platform's own
// memory make, past the number of pieces it draws into one too; the box it
// tells is around all that is not black, and no larger than a picture that
// moves as the saver's does, painting black the strips it leaves, of which
// it holds one piece and the bitmap's pixels once.
#include "backends/wayland/sparse_screen.h"
#include "gdi/surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Surface;
using platform::wayland::SparseScreen;

namespace {

struct Bitmap {
    int width, height;
    std::vector<std::uint32_t> pixels;
    platform::BitmapPixels bits() const { return {this, 1, width, height, pixels.data()}; }
};

// A picture with a black margin and black holes, as the saver's emblem.
Bitmap emblem(int w, int h, int margin) {
    Bitmap b{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = margin; y < h - margin; ++y)
        for (int x = margin; x < w - margin; ++x)
            b.pixels[static_cast<std::size_t>(y) * w + x] = (x + y) % 7 ? platform::rgb(x * 3, y * 5, 200) : 0;
    return b;
}

// Each step drawn in the kept screen and by hand in `expected`.
struct Steps {
    SparseScreen& kept;
    Surface& expected;

    void fill(const Rect& r0, std::uint32_t colour) {
        Rect r = r0.intersect(expected.bounds());
        if (r.empty()) return;
        kept.fill(r, colour);
        expected.fill(r, colour);
    }
    void copy(const Bitmap& b, Rect from, Point to) {
        Rect at = Rect::from_size(to.x, to.y, from.width(), from.height()).intersect(expected.bounds());
        if (at.empty()) return;
        from = Rect::from_size(from.left + at.left - to.x, from.top + at.top - to.y, at.width(), at.height());
        kept.copy(b.bits(), from, {at.left, at.top});
        for (int y = 0; y < at.height(); ++y)
            for (int x = 0; x < at.width(); ++x)
                expected.row(at.top + y)[at.left + x] =
                    b.pixels[static_cast<std::size_t>(from.top + y) * b.width + from.left + x];
    }
};

// Around what is not black, exactly.
Rect inked(const Surface& s) {
    Rect b;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.at(x, y)) b = b.unite({x, y, x + 1, y + 1});
    return b;
}

::testing::AssertionResult same(SparseScreen& kept, const Surface& expected) {
    Surface back(expected.width(), expected.height());
    kept.take_back(back);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (back.at(x, y) != expected.at(x, y))
                return ::testing::AssertionFailure() << "differs at " << x << "," << y << ": " << back.at(x, y)
                                                     << " for " << expected.at(x, y);
    return ::testing::AssertionSuccess();
}

}  // namespace

// The saver's steps: the picture copied to its new place, the strips of the
// old place it uncovered filled black; off the screen's edge,
// and back to black.
TEST(SparseScreen, APictureMovingAsTheSaversKeepsABoxOfItsSizeAndOnePiece) {
    const Size size{300, 200};
    Bitmap picture = emblem(40, 30, 3);
    for (Point velocity : {Point{7, 3}, Point{-5, 9}, Point{70, -40}}) {
        SCOPED_TRACE("moving " + std::to_string(velocity.x) + "," + std::to_string(velocity.y));
        SparseScreen kept(size);
        Surface expected(size.cx, size.cy);
        Steps s{kept, expected};
        Point at{velocity.x > 0 ? 0 : 250, velocity.y > 0 ? 0 : 160};
        for (int step = 0; step < 40; ++step) {
            Point old = at;
            at = {at.x + velocity.x, at.y + velocity.y};
            if (at.x < -40 || at.x > size.cx || at.y < -30 || at.y > size.cy) at = {100, 100};
            s.copy(picture, {0, 0, 40, 30}, at);
            if (at.x > old.x) s.fill({old.x, old.y, at.x, old.y + 30}, 0);
            else s.fill({at.x + 40, old.y, old.x + 40, old.y + 30}, 0);
            if (at.y > old.y) s.fill({old.x, old.y, old.x + 40, at.y}, 0);
            else s.fill({old.x, at.y + 30, old.x + 40, old.y + 30}, 0);
            // Where the strips missed (a jump back to the middle), all of
            // the old place.
            if (std::abs(at.x - old.x) >= 40 || std::abs(at.y - old.y) >= 30) {
                s.fill(Rect::from_size(old.x, old.y, 40, 30), 0);
                s.copy(picture, {0, 0, 40, 30}, at);
            }
            // Around what is not black, and within the picture's place.
            Rect box = kept.box();
            ASSERT_TRUE(inked(expected).empty() || box.covers(inked(expected))) << "step " << step;
            ASSERT_TRUE(box.empty() || Rect::from_size(at.x, at.y, 40, 30).covers(box)) << "step " << step;
            ASSERT_LE(kept.pieces(), 1u) << "step " << step;
            ASSERT_LE(kept.bytes(), picture.pixels.size() * 4) << "step " << step;
        }
        s.fill({0, 0, size.cx, size.cy}, 0);
        EXPECT_EQ(kept.pieces(), 0u);
        EXPECT_TRUE(kept.box().empty());
        EXPECT_TRUE(same(kept, expected));
    }
}

// Anything: fills of colours and of black, copies of parts of a picture,
// at random (many more pieces than it keeps apart), against the same drawn
// by hand; then put at every scale and at places that cut the box.
TEST(SparseScreen, GivesBackAndPutsWhatItsFillsAndCopiesDrew) {
    const Size size{200, 140};
    Bitmap picture = emblem(50, 40, 4);
    std::mt19937 random(36);
    auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SparseScreen kept(size);
        Surface expected(size.cx, size.cy);
        Steps s{kept, expected};
        for (int step = 0; step < 60; ++step) {
            Rect r = Rect::from_size(any(220) - 10, any(160) - 10, any(90), any(70));
            switch (any(3)) {
            case 0: s.fill(r, 0); break;
            case 1: s.fill(r, platform::rgb(any(256), any(256), 1)); break;
            default: s.copy(picture, Rect::from_size(any(20), any(20), 1 + any(30), 1 + any(20)), {r.left, r.top});
            }
            ASSERT_TRUE(inked(expected).empty() || kept.box().covers(inked(expected))) << "step " << step;
            ASSERT_LE(kept.pieces(), 16u) << "step " << step;
        }
        for (int scale : {1, 2, 3}) {
            Rect box = kept.box();
            Size buffer{90 * scale, 60 * scale};
            Point at{(box.left + any(20)) * scale, (box.top + any(20)) * scale};
            std::vector<std::uint32_t> out(static_cast<std::size_t>(buffer.cx) * buffer.cy, 0xABCDEF);
            kept.put(box, out.data(), buffer, at, scale);
            for (int y = 0; y < buffer.cy; ++y)
                for (int x = 0; x < buffer.cx; ++x) {
                    int sx = (at.x + x) / scale, sy = (at.y + y) / scale;
                    std::uint32_t got = out[static_cast<std::size_t>(y) * buffer.cx + x];
                    if (box.contains({sx, sy}) && sx < size.cx && sy < size.cy)
                        ASSERT_EQ(got, expected.at(sx, sy)) << "scale " << scale << " at " << x << "," << y;
                    else
                        ASSERT_EQ(got, 0xABCDEFu)
                            << "scale " << scale << ": written outside the box at " << x << "," << y;
                }
        }
        EXPECT_TRUE(same(kept, expected));
        EXPECT_EQ(kept.pieces(), 0u) << "taken back, it holds nothing";
        EXPECT_EQ(kept.bytes(), 0u) << "taken back, it holds nothing";
        EXPECT_TRUE(kept.given_back());
    }
}

// A bitmap the module draws in between its copies (a back buffer of the
// screen's size, a part of it copied each step): each copy shows the
// bitmap as it was then, the pieces of older copies their older pixels; and
// what it holds stays within the bitmap's pixels and a screen's, however
// many of its states the pieces show.
TEST(SparseScreen, ABitmapDrawnInBetweenCopiesShowsEachCopyAsItWasAndHoldsLittleOfItsPast) {
    const Size size{300, 200};
    Bitmap back{size.cx, size.cy, std::vector<std::uint32_t>(static_cast<std::size_t>(size.cx) * size.cy)};
    std::uint64_t stamp = 1;
    SparseScreen kept(size);
    Surface expected(size.cx, size.cy);
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        std::fill(back.pixels.begin(), back.pixels.end(), platform::rgb(step * 6, 255 - step * 6, 9));
        ++stamp;
        Rect from = Rect::from_size(step % 10 * 30, step / 10 * 50, 20, 20);
        platform::BitmapPixels bits{&back, stamp, back.width, back.height, back.pixels.data()};
        kept.copy(bits, from, {from.left, from.top});
        for (int y = from.top; y < from.bottom; ++y)
            for (int x = from.left; x < from.right; ++x) expected.row(y)[x] = back.pixels[0];
        ASSERT_LE(kept.bytes(), (back.pixels.size() + static_cast<std::size_t>(size.cx) * size.cy) * 4)
            << kept.pieces() << " pieces";
    }
    EXPECT_TRUE(same(kept, expected));
}
