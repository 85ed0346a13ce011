#include "backends/wayland/tiled_screen.h"

#include "gdi/surface.h"

#include <algorithm>

namespace platform::wayland {

TiledScreen::TiledScreen(Size size)
    : size_(size), columns_((size.cx + kTile - 1) / kTile), rows_((size.cy + kTile - 1) / kTile),
      tiles_(static_cast<std::size_t>(columns_) * rows_) {}

template <typename F>
void TiledScreen::each_tile(const Rect& r0, F&& f) {
    Rect r = r0.intersect({0, 0, size_.cx, size_.cy});
    if (r.empty()) return;
    for (int ty = r.top / kTile; ty * kTile < r.bottom; ++ty)
        for (int tx = r.left / kTile; tx * kTile < r.right; ++tx)
            f(tile_at(tx, ty), r.intersect(Rect::from_size(tx * kTile, ty * kTile, kTile, kTile)));
}

// The box around a box less a part of it: smaller only where the part
// takes a whole side of it.
Rect TiledScreen::without(const Rect& inked, const Rect& black) {
    if (black.covers(inked)) return {};
    Rect r = inked;
    if (black.top <= r.top && black.bottom >= r.bottom) {
        if (black.left <= r.left && black.right > r.left) r.left = black.right;
        else if (black.right >= r.right && black.left < r.right) r.right = black.left;
    } else if (black.left <= r.left && black.right >= r.right) {
        if (black.top <= r.top && black.bottom > r.top) r.top = black.bottom;
        else if (black.bottom >= r.bottom && black.top < r.bottom) r.bottom = black.top;
    }
    return r.empty() ? Rect{} : r;
}

// The box brought in to what is not black, from its edges: a look at the
// black inside it and at a pixel a row and column more.
void TiledScreen::shrink(Tile& t) {
    Rect& r = t.inked;
    auto row_black = [&](int y) {
        const std::uint32_t* p = t.row(y, r.left);
        return std::all_of(p, p + r.width(), [](std::uint32_t c) { return c == 0; });
    };
    while (r.top < r.bottom && row_black(r.top)) ++r.top;
    while (r.bottom > r.top && row_black(r.bottom - 1)) --r.bottom;
    if (r.top >= r.bottom) {
        r = {};
        return;
    }
    int left = r.right, right = r.left;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* row = t.row(y, 0);  // the tile's row, from its first pixel
        int x = r.left;
        while (x < left && !row[x % kTile]) ++x;
        left = std::min(left, x);
        int x2 = r.right;
        while (x2 > right && !row[(x2 - 1) % kTile]) --x2;
        right = std::max(right, x2);
    }
    r.left = left;
    r.right = right;
}

void TiledScreen::fill(const Rect& r, std::uint32_t colour) {
    each_tile(r, [&](std::unique_ptr<Tile>& t, const Rect& part) {
        if (colour == 0) {
            if (!t) return;  // black on black
            // Only the part that may not be black needs it.
            Rect blackened = part.intersect(t->inked);
            if (blackened.empty()) return;
            t->inked = without(t->inked, part);
            if (t->inked.empty()) {
                t.reset();
                return;
            }
            for (int y = blackened.top; y < blackened.bottom; ++y)
                std::fill_n(t->row(y, blackened.left), blackened.width(), 0u);
            // The picture's strips it leaves behind as it moves, made black,
            // take no side of the box whole: the box is looked at again.
            shrink(*t);
            if (t->inked.empty()) t.reset();
            return;
        }
        if (!t) t = std::make_unique<Tile>();
        for (int y = part.top; y < part.bottom; ++y) std::fill_n(t->row(y, part.left), part.width(), colour);
        t->inked = t->inked.unite(part);
    });
}

void TiledScreen::copy(const BitmapPixels& bitmap, const Rect& from, Point to) {
    int dx = from.left - to.x, dy = from.top - to.y;  // from the screen's pixels to the bitmap's
    each_tile(Rect::from_size(to.x, to.y, from.width(), from.height()), [&](std::unique_ptr<Tile>& t, const Rect& part) {
        // What of the part is not black, row by row from each end: a
        // picture's black margin costs no tile, and its box stays tight.
        Rect seen;
        for (int y = part.top; y < part.bottom; ++y) {
            const std::uint32_t* in = bitmap.pixels + static_cast<std::size_t>(y + dy) * bitmap.width + dx;
            int first = part.left, last = part.right;
            while (first < last && !in[first]) ++first;
            while (last > first && !in[last - 1]) --last;
            if (first < last) seen = seen.unite({first, y, last, y + 1});
        }
        if (!t && seen.empty()) return;  // black on black
        Rect before = t ? without(t->inked, part) : Rect{};
        if (seen.empty() && before.empty()) {
            t.reset();
            return;
        }
        if (!t) t = std::make_unique<Tile>();
        for (int y = part.top; y < part.bottom; ++y) {
            const std::uint32_t* in = bitmap.pixels + static_cast<std::size_t>(y + dy) * bitmap.width + dx;
            std::copy(in + part.left, in + part.right, t->row(y, part.left));
        }
        t->inked = before.unite(seen);
    });
}

Rect TiledScreen::box() const {
    Rect b;
    for (const auto& t : tiles_)
        if (t) b = b.unite(t->inked);
    return b;
}

std::size_t TiledScreen::tiles() const {
    return static_cast<std::size_t>(std::count_if(tiles_.begin(), tiles_.end(), [](const auto& t) { return t != nullptr; }));
}

void TiledScreen::put(const Rect& r0, std::uint32_t* into, Size bs, Point at, int scale) const {
    auto out_row = [&](int y) { return into + static_cast<std::size_t>(y) * bs.cx; };
    Rect r = r0.intersect({0, 0, size_.cx, size_.cy})
                 .intersect({at.x / scale, at.y / scale, (at.x + bs.cx) / scale, (at.y + bs.cy) / scale});
    for (int ty = r.top / kTile; !r.empty() && ty * kTile < r.bottom; ++ty)
        for (int tx = r.left / kTile; tx * kTile < r.right; ++tx) {
            Rect part = r.intersect(Rect::from_size(tx * kTile, ty * kTile, kTile, kTile));
            const Tile* t = tile_at(tx, ty);
            int n = part.width() * scale;
            for (int y = part.top; y < part.bottom; ++y) {
                std::uint32_t* out = out_row(y * scale - at.y) + part.left * scale - at.x;
                if (!t) std::fill_n(out, n, 0u);
                else if (scale == 1) std::copy_n(t->row(y, part.left), n, out);
                else {
                    const std::uint32_t* in = t->row(y, part.left);
                    for (int x = 0; x < part.width(); ++x) std::fill_n(out + x * scale, scale, in[x]);
                }
                for (int k = 1; k < scale; ++k) std::copy_n(out, n, out_row(y * scale - at.y + k) + part.left * scale - at.x);
            }
        }
}

void TiledScreen::take_back(Surface& into) {
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < columns_; ++tx) {
            const Tile* t = tile_at(tx, ty).get();
            if (!t) continue;
            Rect part = t->inked.intersect({0, 0, into.width(), into.height()});
            for (int y = part.top; y < part.bottom; ++y) std::copy_n(t->row(y, part.left), part.width(), into.row(y) + part.left);
        }
    tiles_.clear();
    tiles_.resize(static_cast<std::size_t>(columns_) * rows_);
    given_back_ = true;
}

}  // namespace platform::wayland
