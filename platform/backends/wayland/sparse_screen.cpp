#include "backends/wayland/sparse_screen.h"

#include "gdi/surface.h"

#include <algorithm>

namespace platform::wayland {

namespace {

// Past these the pieces are drawn into one.
constexpr std::size_t kPieces = 16;
constexpr std::size_t kRects = 64;

}  // namespace

void SparseScreen::cover(const Rect& r) {
    for (Piece& p : pieces_) p.region.subtract(r);
    std::erase_if(pieces_, [](const Piece& p) { return p.region.empty(); });
}

void SparseScreen::fill(const Rect& r0, std::uint32_t colour) {
    Rect r = r0.intersect({0, 0, size_.cx, size_.cy});
    if (r.empty()) return;
    cover(r);
    if (colour == 0) return;  // black is where no piece is
    Piece p;
    p.region = Region(r);
    p.colour = colour;
    pieces_.push_back(std::move(p));
    bound();
}

void SparseScreen::copy(const BitmapPixels& bitmap, const Rect& from, Point to) {
    Rect r = Rect::from_size(to.x, to.y, from.width(), from.height()).intersect({0, 0, size_.cx, size_.cy});
    if (r.empty()) return;
    cover(r);
    // The bitmap's pixels, once for each stamp of theirs: a piece drawn
    // from older ones keeps those.
    auto [it, made] = bitmaps_.try_emplace(bitmap.id, Bitmap{bitmap.stamp, nullptr});
    Bitmap& b = it->second;
    if (made || b.stamp != bitmap.stamp || !b.pixels) {
        auto pixels = std::make_shared<Pixels>();
        pixels->width = bitmap.width;
        pixels->height = bitmap.height;
        pixels->pixels.assign(bitmap.pixels, bitmap.pixels + static_cast<std::size_t>(bitmap.width) * bitmap.height);
        b = {bitmap.stamp, std::move(pixels)};
    }
    Piece p;
    p.region = Region(r);
    p.pixels = b.pixels;
    p.dx = from.left - to.x;
    p.dy = from.top - to.y;
    p.bitmap = bitmap.id;
    pieces_.push_back(std::move(p));
    bound();
}

void SparseScreen::bound() {
    std::size_t rects = 0;
    for (const Piece& p : pieces_) rects += p.region.rects().size();
    if (pieces_.size() <= kPieces && rects <= kRects &&
        past_bytes() <= static_cast<std::size_t>(size_.cx) * size_.cy * sizeof(std::uint32_t))
        return;
    Rect b = box();
    auto canvas = std::make_shared<Pixels>();
    canvas->width = b.width();
    canvas->height = b.height();
    canvas->pixels.assign(static_cast<std::size_t>(b.width()) * b.height(), 0);
    put(b, canvas->pixels.data(), {b.width(), b.height()}, {b.left, b.top}, 1);
    Piece p;
    p.region = Region(b);
    p.pixels = std::move(canvas);
    p.dx = -b.left;
    p.dy = -b.top;
    pieces_.clear();
    pieces_.push_back(std::move(p));
}

Rect SparseScreen::box() const {
    Rect b;
    for (const Piece& p : pieces_) b = b.unite(p.region.bounds());
    return b;
}

std::size_t SparseScreen::past_bytes() const {
    std::vector<const Pixels*> seen;
    std::size_t n = 0;
    for (const Piece& p : pieces_) {
        if (!p.pixels || std::find(seen.begin(), seen.end(), p.pixels.get()) != seen.end()) continue;
        auto now = p.bitmap ? bitmaps_.find(p.bitmap) : bitmaps_.end();
        if (now != bitmaps_.end() && now->second.pixels == p.pixels) continue;
        seen.push_back(p.pixels.get());
        n += p.pixels->pixels.size() * sizeof(std::uint32_t);
    }
    return n;
}

std::size_t SparseScreen::bytes() const {
    std::vector<const Pixels*> seen;
    std::size_t n = 0;
    for (const Piece& p : pieces_)
        if (p.pixels && std::find(seen.begin(), seen.end(), p.pixels.get()) == seen.end()) {
            seen.push_back(p.pixels.get());
            n += p.pixels->pixels.size() * sizeof(std::uint32_t);
        }
    for (const auto& [id, b] : bitmaps_)
        if (b.pixels && std::find(seen.begin(), seen.end(), b.pixels.get()) == seen.end()) {
            seen.push_back(b.pixels.get());
            n += b.pixels->pixels.size() * sizeof(std::uint32_t);
        }
    return n;
}

void SparseScreen::put(const Rect& r0, std::uint32_t* into, Size bs, Point at, int scale) const {
    Rect r = r0.intersect({0, 0, size_.cx, size_.cy})
                 .intersect({at.x / scale, at.y / scale, (at.x + bs.cx) / scale, (at.y + bs.cy) / scale});
    if (r.empty()) return;
    auto out_row = [&](int y) { return into + static_cast<std::size_t>(y) * bs.cx; };
    // A run of the screen's pixels, each a square of the scale.
    auto write = [&](const Rect& part, auto&& source) {
        int n = part.width() * scale;
        for (int y = part.top; y < part.bottom; ++y) {
            std::uint32_t* out = out_row(y * scale - at.y) + part.left * scale - at.x;
            source(part.left, y, part.width(), out);
            for (int k = 1; k < scale; ++k)
                std::copy_n(out, n, out_row(y * scale - at.y + k) + part.left * scale - at.x);
        }
    };
    Region black(r);
    for (const Piece& p : pieces_)
        for (const Rect& piece : p.region.rects()) {
            Rect part = piece.intersect(r);
            if (part.empty()) continue;
            black.subtract(part);
            write(part, [&](int x, int y, int n, std::uint32_t* out) {
                if (!p.pixels) {
                    std::fill_n(out, n * scale, p.colour);
                    return;
                }
                const std::uint32_t* in = p.pixels->row(y + p.dy) + x + p.dx;
                if (scale == 1) std::copy_n(in, n, out);
                else
                    for (int i = 0; i < n; ++i) std::fill_n(out + i * scale, scale, in[i]);
            });
        }
    for (const Rect& part : black.rects())
        write(part, [&](int, int, int n, std::uint32_t* out) { std::fill_n(out, n * scale, 0u); });
}

void SparseScreen::take_back(Surface& into) {
    Rect r{0, 0, std::min(size_.cx, into.width()), std::min(size_.cy, into.height())};
    for (const Piece& p : pieces_)
        for (const Rect& piece : p.region.rects()) {
            Rect part = piece.intersect(r);
            for (int y = part.top; y < part.bottom; ++y) {
                std::uint32_t* out = into.row(y) + part.left;
                if (p.pixels) std::copy_n(p.pixels->row(y + p.dy) + part.left + p.dx, part.width(), out);
                else std::fill_n(out, part.width(), p.colour);
            }
        }
    pieces_.clear();
    bitmaps_.clear();
    given_back_ = true;
}

}  // namespace platform::wayland
