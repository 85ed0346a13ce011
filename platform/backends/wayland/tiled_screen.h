// The platform's screen kept for a saver on Wayland, where it is black but
// for a picture: only what is not black is held, in square tiles made where
// something not black is drawn and let go once black all over again.  Each
// row of a tile knows the span in it that may not be black (a bitmap's
// spans are found once, when it is first copied), so that what is left of
// a picture as it moves, painted black strip by strip, takes neither a look
// at a pixel nor a tile, and the box around the whole picture is at hand;
// the panel shows that box alone, in a subsurface of its size over a black
// pixel stretched over the output (panel.h).  GDI takes it back to draw
// what only it can (text, the prompt).
#pragma once

#include "backends/backend.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::wayland {

class TiledScreen final : public KeptScreen {
public:
    static constexpr int kTile = 64;  // pixels a side

    explicit TiledScreen(Size size);
    Size size() const { return size_; }
    // GDI has taken it back: it is kept here no longer.
    bool given_back() const { return given_back_; }

    void fill(const Rect& r, std::uint32_t colour) override;
    void copy(const BitmapPixels& bitmap, const Rect& from, Point to) override;
    void forget(const void* bitmap) override { spans_.erase(bitmap); }
    void take_back(Surface& into) override;

    // Around everything not black (a little black too, perhaps: a bitmap's
    // black within a row's span); empty where the screen is black all over.
    Rect box() const;
    // The part r of the screen into a buffer of `size` (rows its width
    // apart), each pixel a square of `scale` of the panel's, the buffer's
    // top-left corner at `at` of the panel (a multiple of the scale): all of
    // r that the buffer shows is written, black where black.
    void put(const Rect& r, std::uint32_t* into, Size size, Point at, int scale) const;
    // Tiles held now (for the tests of its memory).
    std::size_t tiles() const;

private:
    // A row's span that may not be black, [first, last) in the screen's
    // pixels; empty where first >= last.  Outside it, black.
    struct Span {
        int first = 0, last = 0;
        bool empty() const { return first >= last; }
    };
    struct Tile {
        std::uint32_t pixels[kTile * kTile];
        Span spans[kTile];
        std::uint32_t* at(int x, int y) { return pixels + (y % kTile) * kTile + x % kTile; }
        const std::uint32_t* at(int x, int y) const { return pixels + (y % kTile) * kTile + x % kTile; }
        Span& span(int y) { return spans[y % kTile]; }
        const Span& span(int y) const { return spans[y % kTile]; }
        bool black() const;
    };
    // A bitmap's rows' spans, for the stamp of its pixels they were found in.
    struct BitmapSpans {
        std::uint64_t stamp;
        std::vector<Span> rows;
    };
    std::unique_ptr<Tile>& tile_at(int tx, int ty) { return tiles_[static_cast<std::size_t>(ty) * columns_ + tx]; }
    const Tile* tile_at(int tx, int ty) const { return tiles_[static_cast<std::size_t>(ty) * columns_ + tx].get(); }
    // The tiles r crosses, each with the part of r in it.
    template <typename F>
    void each_tile(const Rect& r, F&& f);
    // A tile, black; one let go before if there is one (black already).
    std::unique_ptr<Tile> new_tile();
    void let_go(std::unique_ptr<Tile>& t);
    const std::vector<Span>& spans_of(const BitmapPixels& bitmap);

    Size size_;
    int columns_, rows_;
    std::vector<std::unique_ptr<Tile>> tiles_;
    std::vector<std::unique_ptr<Tile>> spare_;  // black, for the next made
    std::unordered_map<const void*, BitmapSpans> spans_;
    bool given_back_ = false;
};

}  // namespace platform::wayland
