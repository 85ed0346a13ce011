#include "backends/wayland/tiled_screen.h"

#include "gdi/surface.h"

#include <algorithm>

namespace platform::wayland {

namespace {

constexpr std::size_t kSpare = 16;  // tiles kept black for reuse: a picture's worth

// What is left of a span once [from, to) of it is made black: smaller only
// where that takes one end of it.
void take_from(int& first, int& last, int from, int to) {
    if (from <= first && to >= last) {
        first = last = 0;
    } else if (from <= first && to > first) {
        first = to;
    } else if (to >= last && from < last) {
        last = from;
    }
}

}  // namespace

TiledScreen::TiledScreen(Size size)
    : size_(size), columns_((size.cx + kTile - 1) / kTile), rows_((size.cy + kTile - 1) / kTile),
      tiles_(static_cast<std::size_t>(columns_) * rows_) {}

bool TiledScreen::Tile::black() const {
    return std::all_of(std::begin(spans), std::end(spans), [](const Span& s) { return s.empty(); });
}

std::unique_ptr<TiledScreen::Tile> TiledScreen::new_tile() {
    if (spare_.empty()) return std::make_unique<Tile>();  // zeros: black, and no span
    std::unique_ptr<Tile> t = std::move(spare_.back());
    spare_.pop_back();
    return t;
}

void TiledScreen::let_go(std::unique_ptr<Tile>& t) {
    if (spare_.size() < kSpare) spare_.push_back(std::move(t));
    t.reset();
}

template <typename F>
void TiledScreen::each_tile(const Rect& r0, F&& f) {
    Rect r = r0.intersect({0, 0, size_.cx, size_.cy});
    if (r.empty()) return;
    for (int ty = r.top / kTile; ty * kTile < r.bottom; ++ty)
        for (int tx = r.left / kTile; tx * kTile < r.right; ++tx) {
            std::unique_ptr<Tile>& t = tile_at(tx, ty);
            f(t, r.intersect(Rect::from_size(tx * kTile, ty * kTile, kTile, kTile)));
            if (t && t->black()) let_go(t);
        }
}

void TiledScreen::fill(const Rect& r, std::uint32_t colour) {
    each_tile(r, [&](std::unique_ptr<Tile>& t, const Rect& part) {
        if (colour == 0) {
            if (!t) return;  // black on black
            // Only the row's span needs it.
            for (int y = part.top; y < part.bottom; ++y) {
                Span& s = t->span(y);
                int from = std::max(part.left, s.first), to = std::min(part.right, s.last);
                if (from >= to) continue;
                std::fill_n(t->at(from, y), to - from, 0u);
                take_from(s.first, s.last, part.left, part.right);
            }
            return;
        }
        if (!t) t = new_tile();
        for (int y = part.top; y < part.bottom; ++y) {
            std::fill_n(t->at(part.left, y), part.width(), colour);
            Span& s = t->span(y);
            s = s.empty() ? Span{part.left, part.right} : Span{std::min(s.first, part.left), std::max(s.last, part.right)};
        }
    });
}

// Each row's first and last pixel that is not black, found once for the
// bitmap's pixels as they are.
const std::vector<TiledScreen::Span>& TiledScreen::spans_of(const BitmapPixels& bitmap) {
    auto [it, made] = spans_.try_emplace(bitmap.id, BitmapSpans{bitmap.stamp, {}});
    BitmapSpans& b = it->second;
    if (made || b.stamp != bitmap.stamp || b.rows.size() != static_cast<std::size_t>(bitmap.height)) {
        b.stamp = bitmap.stamp;
        b.rows.assign(static_cast<std::size_t>(bitmap.height), Span{});
        for (int y = 0; y < bitmap.height; ++y) {
            const std::uint32_t* in = bitmap.pixels + static_cast<std::size_t>(y) * bitmap.width;
            int first = 0, last = bitmap.width;
            while (first < last && !in[first]) ++first;
            while (last > first && !in[last - 1]) --last;
            if (first < last) b.rows[static_cast<std::size_t>(y)] = {first, last};
        }
    }
    return b.rows;
}

void TiledScreen::copy(const BitmapPixels& bitmap, const Rect& from, Point to) {
    const std::vector<Span>& rows = spans_of(bitmap);
    int dx = from.left - to.x, dy = from.top - to.y;  // from the screen's pixels to the bitmap's
    each_tile(Rect::from_size(to.x, to.y, from.width(), from.height()), [&](std::unique_ptr<Tile>& t, const Rect& part) {
        for (int y = part.top; y < part.bottom; ++y) {
            // The bitmap's span in this row, within the part.
            Span b = rows[static_cast<std::size_t>(y + dy)];
            int first = std::max(b.first - dx, part.left), last = std::min(b.last - dx, part.right);
            Span* s = t ? &t->span(y) : nullptr;
            if (first >= last && (!s || s->empty())) continue;  // black on black
            if (!t) {
                t = new_tile();
                s = &t->span(y);
            }
            const std::uint32_t* in = bitmap.pixels + static_cast<std::size_t>(y + dy) * bitmap.width + dx;
            // The black ends of the bitmap's row go only where the tile's
            // row may not be black.
            Span was = *s;
            int write_from = was.empty() ? first : std::min(first < last ? first : part.right, std::max(part.left, was.first));
            int write_to = was.empty() ? last : std::max(first < last ? last : part.left, std::min(part.right, was.last));
            if (write_from < write_to) std::copy(in + write_from, in + write_to, t->at(write_from, y));
            take_from(was.first, was.last, part.left, part.right);
            if (first < last) {
                *s = was.empty() ? Span{first, last} : Span{std::min(was.first, first), std::max(was.last, last)};
            } else {
                *s = was.empty() ? Span{} : was;
            }
        }
    });
}

Rect TiledScreen::box() const {
    Rect b;
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < columns_; ++tx) {
            const Tile* t = tile_at(tx, ty);
            if (!t) continue;
            for (int k = 0; k < kTile; ++k) {
                const Span& s = t->spans[k];
                if (!s.empty()) b = b.unite({s.first, ty * kTile + k, s.last, ty * kTile + k + 1});
            }
        }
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
                else if (scale == 1) std::copy_n(t->at(part.left, y), n, out);
                else {
                    const std::uint32_t* in = t->at(part.left, y);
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
            for (int y = ty * kTile; y < std::min(size_.cy, (ty + 1) * kTile); ++y) {
                Span s = t->span(y);
                s.last = std::min(s.last, into.width());
                if (y < into.height() && s.first < s.last) std::copy(t->at(s.first, y), t->at(s.first, y) + (s.last - s.first), into.row(y) + s.first);
            }
        }
    tiles_.clear();
    tiles_.resize(static_cast<std::size_t>(columns_) * rows_);
    spare_.clear();
    spans_.clear();
    given_back_ = true;
}

}  // namespace platform::wayland
